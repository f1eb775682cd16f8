#pragma once

// The data folder ran out of room. Every write that is refused for lack of space reports it
// here; the user is told once per start (the notification below, turned into an alert by the
// shell), not once per refused write, whenever the first refusal comes. Nothing is lost by a
// refused write beyond the write itself.
class StorageFull {
public:
    // Posted on the thread of the refused write, without payload, at most once per start.
    // A refusal can come before anyone listens (while the app starts): whoever tells the user
    // asks wasNoticed() once it listens.
    static constexpr const char* kNotificationName = "StorageFull";

    // A write failed with this system error: ENOSPC or EDQUOT means no room.
    static void noticeWriteError(int error);
    // The database refused a write with SQLITE_FULL.
    static void noticeFull();
    // Whether a write was refused for lack of room since the start.
    static bool wasNoticed();

    // Tests only: forget that the user was told, as at a new start.
    static void resetForTests();
};
