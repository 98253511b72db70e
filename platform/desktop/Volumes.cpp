#include "platform/desktop/Volumes.h"

#include <QStorageInfo>
#include <QString>

#include <filesystem>
#include <system_error>

namespace desktop {

bool IsOpticalFileSystem(std::string_view type)
{
    const QString name = QString::fromUtf8(type.data(), qsizetype(type.size()));
    return name.compare(QLatin1String("iso9660"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("udf"), Qt::CaseInsensitive) == 0;
}

std::optional<VolumeInfo> FindVolume(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error))
        return std::nullopt;
    const QStorageInfo storage(QString::fromStdString(path));
    if (!storage.isValid())
        return std::nullopt;
    VolumeInfo info;
    info.rootPath = storage.rootPath().toStdString();
    info.label = storage.name().toStdString();
    info.fileSystemType = storage.fileSystemType().toStdString();
    info.optical = IsOpticalFileSystem(info.fileSystemType);
    return info;
}

std::vector<VolumeInfo> MountedVolumes()
{
    std::vector<VolumeInfo> volumes;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        VolumeInfo info;
        info.rootPath = storage.rootPath().toStdString();
        info.label = storage.name().toStdString();
        info.fileSystemType = storage.fileSystemType().toStdString();
        info.optical = IsOpticalFileSystem(info.fileSystemType);
        volumes.push_back(std::move(info));
    }
    return volumes;
}

bool IsOpticalPath(const std::string& path)
{
    const std::optional<VolumeInfo> volume = FindVolume(path);
    return volume && volume->optical;
}

} // namespace desktop
