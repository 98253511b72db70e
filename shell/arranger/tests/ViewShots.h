#pragma once
// Pictures of the arranger view and its windows, for the tests to compare
// and to save in the build folder for a person to look at.

#include "platform/testing/TestPaths.h"
#include "shell/arranger/ArrangerView.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vistrel::testing {

// What the view shows, once the program has handled its events.
inline QImage Shot(shell::CRud4View* view)
{
    QCoreApplication::processEvents();
    return view->BackingImage().convertToFormat(QImage::Format_RGB32);
}

// Saves `widget` as it looks as `name` in the screenshot folder.
inline void Shoot(QWidget& widget, const std::string& name)
{
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(widget.grab().toImage().save(QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/" + name)));
}

} // namespace vistrel::testing
