/*
 * Mounts a small tmpfs on a folder for the object's lifetime and can use up its blocks or inodes
 * or remount it read-only, so that tests can see what the program does on a full or unwritable
 * disk. The constructor records whether the mount took and, if not, the errno text. The fill and
 * remount methods act on the mounted folder, so they only mean something when mounted() is true.
 */
#include "tiny_file_system.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

TinyFileSystem::TinyFileSystem(const QString& folder, const QByteArray& options)
    : folder_(QFile::encodeName(folder))
{
    // The options string is passed on as the tmpfs data argument, so size and inode limits come
    // from the caller.
    mounted_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       options.constData()) == 0;
    if (!mounted_)
        error_ = QStringLiteral("tmpfs cannot be mounted here: %1").arg(strerror(errno));
}

TinyFileSystem::~TinyFileSystem()
{
    // Detached, so that a file a failed test left open cannot keep the mount alive.
    if (mounted_)
        ::umount2(folder_.constData(), MNT_DETACH);
}

bool TinyFileSystem::fillBlocks(const QString& name) const
{
    const QByteArray path = folder_ + '/' + QFile::encodeName(name);
    // O_EXCL makes an existing name fail instead of being reused, so the method always starts from
    // a new, empty file.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Large pieces first, then single bytes for the end of the last block.
    static const char block[4096] = {};
    // Writes 4096-byte pieces until one is refused, then single bytes until no byte fits, so the
    // last partly free block is used up too.
    for (const std::size_t piece : {sizeof block, std::size_t(1)}) {
        while (::write(fd, block, piece) > 0) {
        }
    }
    // Each loop ends only when a write fails, so errno tells why the last write failed: true only
    // when that was a full disk.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool TinyFileSystem::fillInodes(const QString& name) const
{
    // Creates name-0, name-1 and so on until creation fails; only ENOSPC counts as success, so a
    // name that already exists ends with false.
    for (int number = 0;; ++number) {
        const QByteArray path =
            folder_ + '/' + QFile::encodeName(name) + '-' + QByteArray::number(number);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}

bool TinyFileSystem::setReadOnly(bool readOnly) const
{
    // A remount replaces the mount flags, so nosuid and nodev are given again and only MS_RDONLY
    // is added or dropped.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, folder_.constData(), nullptr, flags, nullptr) == 0;
}
