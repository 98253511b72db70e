#pragma once
// Stands in for the desktop's opener of web addresses while it lives:
// records every address it is handed, for the schemes a link might carry.

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

namespace vistrel::testing {

class RecordingOpener : public QObject {
    Q_OBJECT
public:
    RecordingOpener()
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~RecordingOpener() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    Q_INVOKABLE void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
    std::vector<std::string> opened;

private:
    static constexpr const char* kSchemes[] = { "http", "https", "file", "javascript", "mailto" };
};

}  // namespace vistrel::testing
