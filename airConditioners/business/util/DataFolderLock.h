#pragma once

#include <string>

// The app's claim on its data folder: an exclusive lock on the file "norvo-air.lock" in it,
// held for the life of the object. A second app on the same folder would write the same
// database and user defaults behind the first one's back, so it is refused instead. The lock
// is the system's (flock), so it goes with the process however the process ends: a crashed app
// leaves no lock behind.
class DataFolderLock {
public:
    enum class Status {
        Held,   // this object holds the folder
        InUse,  // another process holds it
        Failed  // the lock file cannot be made (the folder is not writable)
    };
    static constexpr const char* kFileName = "norvo-air.lock";

    explicit DataFolderLock(const std::string& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Status status() const { return m_status; }
    bool held() const { return m_status == Status::Held; }

private:
    int m_fd = -1;
    Status m_status = Status::Failed;
};
