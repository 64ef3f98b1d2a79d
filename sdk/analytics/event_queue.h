#pragma once
// The analytics queue on disk: one SQLite row per event, committed when it is pushed. WAL with
// synchronous NORMAL: a killed process loses nothing that was pushed; only a power cut can lose
// the last commits, never the file.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ws::analytics {

struct QueuedEvent {
    std::int64_t seq = 0; // order of arrival, assigned by the queue
    std::string time;     // UTC, ISO 8601 with milliseconds
    std::string launch;   // id of the launch of the game that sent it
    std::string version;  // the game's version
    std::string name;
    std::string params; // JSON object text (encodeParams)
};

class EventQueue {
public:
    EventQueue();
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Opens or creates the queue file. A file that is not a queue is moved aside
    // ("<file>.corrupt-<time>") and a new one started. readOnly: inspect only, never create.
    bool open(const std::filesystem::path& file, std::string& why, bool readOnly = false);
    bool isOpen() const;
    void close();

    // Appends and commits; sets e.seq.
    bool push(QueuedEvent& e, std::string& why);
    // The oldest `n` events, oldest first.
    std::vector<QueuedEvent> oldest(int n);
    // Every event, oldest first.
    std::vector<QueuedEvent> all();
    bool remove(const std::vector<std::int64_t>& seqs, std::string& why);
    std::int64_t count();
    // Drops the oldest events beyond `cap`; returns how many went.
    std::int64_t trimTo(std::int64_t cap);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ws::analytics
