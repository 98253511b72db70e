#pragma once
// Title presets: the look of a title kept for reuse (placement, layout, key
// colour, shadow, outline and 3D depth, optionally the rich text), one per
// ".tpt" file, and the mapping of a preset onto a title object.
//
// The ".tpt" file (little-endian, no header): version, layout, x and y
// (doubles), key colour; from version 10 the shadow, outline and depth
// groups (four words each); the description with a length prefix; the text
// length and the RTF bytes. It is read and written here field by field.
// Thread: the user-interface thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {

struct PlayListEntry;

class CTitlePreset {
public:
    uint32_t version = 21;
    int32_t layout = 0;
    double x = 0.5;
    double y = 0.5;
    uint32_t keyColour = 0;
    int32_t shadowOn = 0;
    uint32_t shadowColour = 0;
    int32_t shadowDx = 0;
    int32_t shadowDy = 0;
    int32_t outlineOn = 0;
    uint32_t outlineColour = 0;
    int32_t outlineFill = 0;
    int32_t outlineWidth = 0;
    int32_t depthOn = 0;
    uint32_t depthColour = 0;
    int32_t depthDx = 0;
    int32_t depthDy = 0;
    std::string description; ///< UTF-8
    std::string path; ///< not stored in the file
    std::vector<uint8_t> text; ///< RTF bytes

    /// The setters apply the consistency rule of their field's group for the
    /// preset's version.
    void SetLayout(int32_t value);
    void SetKeyColour(uint32_t value);
    void SetShadowOn(int32_t value);
    void SetShadowDx(int32_t value);
    void SetShadowDy(int32_t value);
    void SetOutlineOn(int32_t value);
    void SetOutlineWidth(int32_t value);
    void SetDepthOn(int32_t value);
    void SetDepthDx(int32_t value);
    void SetDepthDy(int32_t value);

    /// Ordered by version, then by description without regard to case;
    /// equal when both are equal.
    bool operator==(const CTitlePreset& other) const;
    bool operator<(const CTitlePreset& other) const;
};

/// The ".tpt" bytes of `preset`. Fails (false, `error` set) when the
/// description or text is too long for its length field.
bool WriteTitlePreset(const CTitlePreset& preset, std::vector<uint8_t>& out, std::string* error = nullptr);

/// Reads ".tpt" bytes into `preset` (its path is left alone). A version
/// other than 0, 1, 10, 11, 20 and 21 reads as 0; the consistency rules are
/// applied. A file that ends after the description has no text. False
/// (with `error` set, `preset` unchanged) when the file ends inside a field
/// or a length is larger than the data that follows.
bool ReadTitlePreset(std::span<const uint8_t> bytes, CTitlePreset& preset, std::string* error = nullptr);

/// Reads the file `path` into `preset` and sets its path. False (with
/// `error` set, `preset` unchanged) when the path is empty, the file cannot
/// be opened or is damaged.
bool ReadTitlePresetFile(const std::string& path, CTitlePreset& preset, std::string* error = nullptr);

/// Writes `preset` to its path (through a temporary file renamed over it).
/// False when the file cannot be written.
bool WriteTitlePresetFile(const CTitlePreset& preset, std::string* error = nullptr);

/// Copies the preset onto the title object: placement, layout, key flags,
/// the three groups with their on-bits and the text; a preset without text
/// gives its description as the text, in the colour complementary to the
/// key colour over the key colour. Renders at the monitor size and returns
/// the rendering's result.
int32_t MapPresetToTitle(PlayListEntry* object, const CTitlePreset& preset);

/// Reads the preset file `path` and maps it onto the title object. A file
/// that cannot be read gets a message; the title is left as it was and the
/// result is 0.
int32_t LoadTitlePresetIntoTitle(PlayListEntry* object, const std::string& path);

} // namespace vistrel
