// The calls of Volumes.h that ask the system for a volume's label (through
// Qt's storage information). They live apart from the mount table's reading
// so that a program that only asks whether a path lies on a disc (the
// engine opening a file) does not load Qt for it.
#include "platform/desktop/Volumes.h"

#include <QStorageInfo>
#include <QString>

namespace desktop {

std::optional<VolumeInfo> FindVolume(const std::string& path)
{
    std::optional<VolumeInfo> volume = FindVolumeWithoutLabel(path);
    if (!volume)
        return std::nullopt;
    // The label is the system's; it is only asked for when the system sees
    // the same mount point.
    const QStorageInfo storage(QString::fromStdString(volume->rootPath));
    if (storage.isValid() && storage.rootPath().toStdString() == volume->rootPath)
        volume->label = storage.name().toStdString();
    return volume;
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

} // namespace desktop
