/*
 * Collects a tag tree as text in memory and writes it to disk in one go at the end. Opening an
 * element also stacks its closing tag, and the height of that stack gives both the indentation and
 * the depth. The calls must come between OpenTagFile and FinishTagFile, otherwise they fail; after
 * finishing, the same object can start another file.
 */
#include "media/writers/wm/pages/TagTreeWriter.h"

#include "platform/AtomicWrite.h"

#include <filesystem>
#include <system_error>

namespace vistrel {

std::string EscapeMarkup(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // Each character is looked at once, so the ampersands added here are not escaped again. Text
    // that already holds "&lt;" comes out as "&amp;lt;" and is displayed as it was typed.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The result is lost here; a caller that needs to know about a failed write calls FinishTagFile
// itself.
TagTreeWriter::~TagTreeWriter()
{
    if (m_open)
        FinishTagFile();
}

win::HRESULT TagTreeWriter::OpenTagFile(const char* path)
{
    if (!path)
        return win::E_POINTER;
    std::filesystem::path const target(path);
    std::error_code error;
    // A bare file name has no parent path, so the current folder is tested instead.
    std::filesystem::path const folder = target.has_parent_path() ? target.parent_path() : ".";
    if (m_open || target.filename().empty() || !std::filesystem::is_directory(folder, error))
        return win::E_FAIL;
    m_path = path;
    m_open = true;
    m_text.clear();
    m_closing.clear();
    return win::S_OK;
}

std::string TagTreeWriter::Attributes(const TagAttribute* attributes, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const TagAttribute& a = attributes[i];
        out += ' ';
        out += a.name ? a.name : "";
        out += " = ";
        if (a.quoted)
            out += '"' + EscapeMarkup(a.value) + '"';
        else
            out += EscapeMarkup(a.value);
    }
    return out;
}

win::HRESULT TagTreeWriter::OpenElement(const char* name, const TagAttribute* attributes, int count)
{
    if (!m_open)
        return win::E_FAIL;
    if (!name || (!attributes && count != 0))
        return win::E_POINTER;
    if (Depth() >= kMaxDepth)
        return win::E_FAIL;
    // The indentation is taken before the closing tag is stacked, which puts the opening tag at
    // its parent's depth plus nothing: the first element has no tab.
    m_text += Indent() + "<" + name + Attributes(attributes, count) + ">\n";
    m_closing.push_back(std::string("</") + name + ">\n");
    return win::S_OK;
}

win::HRESULT TagTreeWriter::CloseElement()
{
    if (!m_open)
        return win::E_FAIL;
    if (m_closing.empty())
        return win::E_ABORT;
    // Copied because pop_back destroys the stacked string. Popping before Indent() lines the
    // closing tag up with its opening tag.
    std::string const closing = m_closing.back();
    m_closing.pop_back();
    m_text += Indent() + closing;
    return win::S_OK;
}

win::HRESULT TagTreeWriter::EmptyElement(const char* name, const TagAttribute* attributes, int count)
{
    if (!m_open)
        return win::E_FAIL;
    if (!name || (!attributes && count != 0))
        return win::E_POINTER;
    m_text += Indent() + "<" + name + Attributes(attributes, count) + "/>\n";
    return win::S_OK;
}

win::HRESULT TagTreeWriter::WriteComment(const char* text, bool indent)
{
    if (!m_open)
        return win::E_FAIL;
    if (!text)
        return win::E_POINTER;
    m_text += (indent ? Indent() : std::string()) + "<!--" + text + "-->\n";
    return win::S_OK;
}

win::HRESULT TagTreeWriter::WriteTextLine(const std::string& text)
{
    if (!m_open)
        return win::E_FAIL;
    m_text += Indent() + EscapeMarkup(text) + "\n";
    return win::S_OK;
}

win::HRESULT TagTreeWriter::FinishTagFile()
{
    if (!m_open)
        return win::E_FAIL;
    // The file must still count as open here, since CloseElement refuses to work otherwise and
    // this loop would not end.
    while (!m_closing.empty())
        CloseElement();
    // Cleared before the write, so that after a failure the destructor does not try again.
    m_open = false;
    bool const written = WriteFileAtomically(m_path, m_text);
    m_text.clear();
    return written ? win::S_OK : win::E_FAIL;
}

} // namespace vistrel
