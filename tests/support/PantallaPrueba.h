// Tests of how windows are placed on a screen of a given size.
//
// The offscreen platform's screen is made when the test program starts, so a
// test that needs another size runs again in a test program of its own,
// started on a screen of that size (the offscreen platform configured by a
// file), and its failures are reported here:
//
//   TEST_F(ArticulosTest, AbreDentroDeUnaPantallaChica)
//   {
//       if (!testsupport::EnPantallaDe(QSize(1024, 768)))
//           return;   // ran (and was judged) on its own screen
//       ... the test, on a 1024 x 768 screen ...
//   }
#pragma once

#include <QSize>

namespace testsupport {

// True inside the run whose screen measures `tamano`: the test goes on.
// Otherwise runs the current test in a test program of its own on such a
// screen, fails this test when that run did not pass (with its output), and
// answers false. With `dpi` other than 96 the desktop's font scale is that
// many dots per inch (QT_FONT_DPI, as a desktop set to 128 dpi gives it): the
// program's pixels are that many 96ths of the screen's, so a 1024 x 768
// screen at 128 dpi holds 768 x 576 of them.
bool EnPantallaDe(const QSize& tamano, int dpi = 96);

} // namespace testsupport
