/*
 * Builds the text of a desktop entry in memory and then writes it in one atomic step.
 * FormatLinkFile puts the fixed header first and adds the keys through AddKey, which leaves out
 * empty values and escapes the rest. WriteLinkFile only joins that text to the atomic writer.
 */
#include "platform/desktop/LinkFile.h"

#include "platform/AtomicWrite.h"

#include <QUrl>

namespace desktop {

namespace {

    std::string Escaped(const std::string& value)
    {
        std::string out;
        // One pass over the input, so a backslash added here is not escaped again. A real tab
        // becomes \t, while a backslash followed by t becomes \\t.
        for (char c : value) {
            switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
            }
        }
        return out;
    }

    void AddKey(std::string& text, const char* key, const std::string& value)
    {
        if (!value.empty())
            text += std::string(key) + "=" + Escaped(value) + "\n";
    }

} // namespace

std::string FormatLinkFile(const LinkFileContent& content)
{
    std::string text = "[Desktop Entry]\nVersion=1.0\nType=Link\n";
    AddKey(text, "Name", content.name);
    AddKey(text, "Comment", content.comment);
    AddKey(text, "Icon", content.iconFile);
    AddKey(text, "Path", content.workingDirectory);
    const QByteArray url = QUrl::fromLocalFile(QString::fromStdString(content.target)).toEncoded();
    AddKey(text, "URL", url.toStdString());
    return text;
}

bool WriteLinkFile(const std::string& file, const LinkFileContent& content)
{
    return vistrel::WriteFileAtomically(file, FormatLinkFile(content));
}

} // namespace desktop
