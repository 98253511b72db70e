#pragma once
// The window the program opens with until the arranger's main window
// exists: a titled main window with an empty central area.

#include <QMainWindow>

namespace shell {

class StartWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit StartWindow(QWidget* parent = nullptr);
};

} // namespace shell
