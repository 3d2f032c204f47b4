#pragma once

namespace tq::store::test {

// What the file system under SQLite does to writes once armed.
enum class DiskFault {
    None,
    // Every write fails as on a full disk (SQLITE_FULL).
    Full,
    // Every write fails with an I/O error (EIO) and no file can be opened: a disk removed.
    Gone,
};

// A file system for SQLite over the system's own, registered as the default, so that the
// connections a store in this process opens afterwards go through it. Installed once; until
// armed it only passes calls on.
void installFaultVfs();
void armDiskFault(DiskFault fault);

// Arms a fault for its scope.
class ArmedDiskFault {
public:
    explicit ArmedDiskFault(DiskFault fault) { armDiskFault(fault); }
    ~ArmedDiskFault() { armDiskFault(DiskFault::None); }
    ArmedDiskFault(const ArmedDiskFault&) = delete;
    ArmedDiskFault& operator=(const ArmedDiskFault&) = delete;
};

} // namespace tq::store::test
