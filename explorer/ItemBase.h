#pragma once
// The record behind every row of the file list and every node of the
// folder tree: kind, image, find record, full path and holding folder.
//
// Thread: the user-interface thread (the owners are views).

#include "explorer/FindData.h"

#include <memory>
#include <string>

namespace vistrel {

/// A name of 1 to 12 characters without any lower-case letter, turned to
/// lower case except its first character (README.TXT gives Readme.txt);
/// other names unchanged.
std::string PrettifyShortName(const std::string& name);

/// `folder` with its separator ("/" for ftp:// and native paths, "\"
/// otherwise, each only when missing) and `name`.
std::string JoinItemPath(const std::string& folder, const std::string& name);

class xItemBase {
public:
    /// A row from a find record: without one a drive row (kind 1, path =
    /// folder); with one a folder or file of the kind its path gives (UNC
    /// 16/17, ftp 20/21, else 2/3). `image` 0 means computed.
    xItemBase(const std::string& folder, std::unique_ptr<FindData> findData, int image, int length);
    /// A row of the given kind from a find record; length 0, image computed.
    xItemBase(const std::string& folder, int kind, std::unique_ptr<FindData> findData);
    /// A named row; for kind 9 the path is the first three characters of the
    /// name. `image` 0 means computed.
    xItemBase(const std::string& name, int kind, int image);
    /// Every field from its argument.
    xItemBase(const std::string& folder, const std::string& path, std::unique_ptr<FindData> findData, int variants,
        int kind, int image);
    virtual ~xItemBase();
    xItemBase(const xItemBase&) = delete;
    xItemBase& operator=(const xItemBase&) = delete;

    /// Releases what the item holds before it is deleted.
    virtual int ReleaseNode() = 0;
    virtual void SetState(unsigned state) = 0;
    virtual unsigned GetState() const = 0;

    int Kind() const { return m_kind; }
    int GetImage() const { return m_image; }
    void SetImage(int image) { m_image = image; }
    const FindData* GetFindData() const { return m_findData.get(); }
    std::string GetPath() const { return m_path; }
    const std::string& Folder() const { return m_folder; }
    std::string GetFileName() const { return m_findData ? m_findData->fileName : std::string(); }
    std::string GetDisplayFileName() const { return PrettifyShortName(GetFileName()); }
    int Length() const { return m_length; }
    void SetLength(int length) { m_length = length; }
    int Variants() const { return m_variants; }

private:
    int m_kind = -1;
    int m_image = 0;
    std::unique_ptr<FindData> m_findData;
    std::string m_path;
    std::string m_folder;
    int m_length = 0;
    int m_variants = 0;
};

} // namespace vistrel
