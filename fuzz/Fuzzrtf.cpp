// The RTF reader of titles: what reads is written by our writer, and that
// must read again to the same text.

#include "video/titles/RichText.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QGuiApplication* const app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "fuzz_rtf";
        static char* argv[] = { name, nullptr };
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    QTextDocument document;
    if (!vistrel::ReadRtf(std::span<const uint8_t>(data, size), document))
        return 0;
    std::vector<uint8_t> const written = vistrel::WriteRtf(document);
    QTextDocument again;
    if (!vistrel::ReadRtf(written, again))
        __builtin_trap(); // our own writing must read
    if (again.toPlainText() != document.toPlainText())
        __builtin_trap(); // and keep the text
    return 0;
}
