// velk language server: the worker thread that checks and runs documents.
// A change is taken after a short pause (later changes within it replace
// it); the document is checked, its syntax diagnostics published, then run
// within the limits and published again with the run's. A newer change of a
// document interrupts the check or run of the older one, whose results are
// dropped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lsp/script_checks.h"
#include "lsp/text_positions.h"

namespace velk::lsp {

struct document_job {
    std::string uri;
    std::shared_ptr<const std::string> text;
    long long version = 0;
    bool run = true;  // also run it, not only check it
    run_limits limits;
    position_encoding encoding = position_encoding::utf16;  // of the client, for what is published
};

struct job_results {
    check_outcome check;
    std::optional<run_outcome> run;  // once the run has ended
};

class diagnostic_worker {
public:
    using publisher = std::function<void(const document_job&, const job_results&)>;
    diagnostic_worker(publisher publish, std::chrono::milliseconds pause);
    ~diagnostic_worker();
    diagnostic_worker(const diagnostic_worker&) = delete;
    diagnostic_worker& operator=(const diagnostic_worker&) = delete;

    // Takes a new version of a document, interrupting work on an older one.
    void schedule(document_job job);
    // Drops a document: pending work is forgotten and work in progress
    // interrupted, and nothing more is published for it.
    void forget(const std::string& uri);

private:
    void work();
    bool is_current(const document_job& job);
    void interrupt_if_working_on(const std::string& uri);

    publisher publish_;
    std::chrono::milliseconds pause_;

    std::mutex mutex_;
    std::condition_variable wake_;
    struct pending {
        document_job job;
        std::chrono::steady_clock::time_point due;
    };
    std::map<std::string, pending> pending_;
    std::map<std::string, long long> latest_;  // the newest version of each open document
    std::string working_on_;
    velk::interpreter* running_ = nullptr;  // the check or run in progress, to interrupt
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace velk::lsp
