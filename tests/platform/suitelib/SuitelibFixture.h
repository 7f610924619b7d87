// Each test gets its own application folder (KELO_APPDIR), so INI files it
// writes (the cipher key, settings) never reach another test, and fresh
// shared instances.
#pragma once

#include "platform/suitelib/Suitelib.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <ostream>


class SuitelibTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appDir_ = std::make_unique<testsupport::EnvScope>("KELO_APPDIR", dir_.path());
        resetUtiles();
        resetIni();
        resetSistema();
        resetControles();
    }
    void TearDown() override
    {
        ClsSistema::setShellHandler(nullptr);
        ClsDialogo::hook() = nullptr;
        ClsUtiles::hookFecha() = nullptr;
        appDir_.reset();
    }

    testsupport::ScratchDir dir_;
    std::unique_ptr<testsupport::EnvScope> appDir_;
};
