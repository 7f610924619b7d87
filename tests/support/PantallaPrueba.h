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
// answers false.
bool EnPantallaDe(const QSize& tamano);

} // namespace testsupport
