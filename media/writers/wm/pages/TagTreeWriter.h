#pragma once
// A small writer of tag trees (the ".wvx" playlists and the web pages): one
// element per line, indented by one tab per open element, attributes
// written as ` name = "value"`. Element text and attribute values are
// escaped (& < > "), so user text never breaks the file; lines have no
// length limit. The text is gathered in memory and written when the file is
// finished, under a temporary name renamed over the target.
//
// Thread: one caller at a time.

#include "platform/win/WinTypes.h"

#include <string>
#include <vector>

namespace vistrel {

struct TagAttribute {
    const char* name = nullptr;
    std::string value;
    bool quoted = true;
};

/// Escapes & < > and " for element text and attribute values.
std::string EscapeMarkup(const std::string& text);

class TagTreeWriter {
public:
    /// At most this many elements are open at once.
    static constexpr int kMaxDepth = 25;

    TagTreeWriter() = default;
    /// Finishes the file when it is still open.
    ~TagTreeWriter();
    TagTreeWriter(const TagTreeWriter&) = delete;
    TagTreeWriter& operator=(const TagTreeWriter&) = delete;

    /// Starts the file at `path`. E_POINTER for null, E_FAIL when its folder
    /// does not exist.
    win::HRESULT OpenTagFile(const char* path);
    /// E_FAIL without a file, E_POINTER for a null name or a null list with
    /// a count, E_FAIL beyond kMaxDepth.
    win::HRESULT OpenElement(const char* name, const TagAttribute* attributes = nullptr, int count = 0);
    /// E_ABORT when nothing is open.
    win::HRESULT CloseElement();
    win::HRESULT EmptyElement(const char* name, const TagAttribute* attributes = nullptr, int count = 0);
    /// `text` is the program's own and written as it stands.
    win::HRESULT WriteComment(const char* text, bool indent);
    /// A line of element text (escaped) at the current indentation.
    win::HRESULT WriteTextLine(const std::string& text);
    /// Closes every open element, innermost first, and writes the file.
    /// E_FAIL without a file or when the file cannot be written.
    win::HRESULT FinishTagFile();

    int Depth() const { return int(m_closing.size()); }

private:
    std::string Indent() const { return std::string(m_closing.size(), '\t'); }
    static std::string Attributes(const TagAttribute* attributes, int count);

    std::string m_path;
    bool m_open = false;
    std::string m_text;
    std::vector<std::string> m_closing;
};

} // namespace vistrel
