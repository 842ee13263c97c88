// velk language server: the checking and running thread.
#include "lsp/diagnostic_worker.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace velk::lsp {

diagnostic_worker::diagnostic_worker(publisher publish, std::chrono::milliseconds pause)
    : publish_(std::move(publish)), pause_(pause), thread_([this] { work(); }) {}

diagnostic_worker::~diagnostic_worker() {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        if (running_) running_->interrupt();
    }
    wake_.notify_all();
    thread_.join();
}

// Called with the mutex held.
void diagnostic_worker::interrupt_if_working_on(const std::string& uri) {
    // Load-bearing: interrupt() is safe from any thread, and running_ is
    // set and cleared under the mutex, so the interpreter is alive here.
    if (running_ && working_on_ == uri) running_->interrupt();
}

void diagnostic_worker::schedule(document_job job) {
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        latest_[job.uri] = job.version;
        interrupt_if_working_on(job.uri);
        const std::string uri = job.uri;
        pending_[uri] = {std::move(job), std::chrono::steady_clock::now() + pause_};
    }
    wake_.notify_all();
}

void diagnostic_worker::forget(const std::string& uri) {
    const std::lock_guard<std::mutex> hold(mutex_);
    pending_.erase(uri);
    latest_.erase(uri);
    interrupt_if_working_on(uri);
}

bool diagnostic_worker::is_current(const document_job& job) {
    const std::lock_guard<std::mutex> hold(mutex_);
    const auto found = latest_.find(job.uri);
    return found != latest_.end() && found->second == job.version && !stopping_;
}

void diagnostic_worker::work() {
    for (;;) {
        document_job job;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            for (;;) {
                if (stopping_) return;
                if (pending_.empty()) {
                    wake_.wait(hold);
                    continue;
                }
                auto first = pending_.begin();
                for (auto it = pending_.begin(); it != pending_.end(); ++it)
                    if (it->second.due < first->second.due) first = it;
                // A copy: the entry may go (a close) while the mutex is let go.
                const auto due = first->second.due;
                if (std::chrono::steady_clock::now() < due) {
                    wake_.wait_until(hold, due);
                    continue;
                }
                job = std::move(first->second.job);
                pending_.erase(first);
                working_on_ = job.uri;
                break;
            }
        }
        auto started = [this, &job](velk::interpreter& vm) {
            const std::lock_guard<std::mutex> hold(mutex_);
            running_ = &vm;
            // A change, a close or the end that came before it began.
            const auto found = latest_.find(job.uri);
            if (stopping_ || found == latest_.end() || found->second != job.version) vm.interrupt();
        };
        auto ended = [this] {
            const std::lock_guard<std::mutex> hold(mutex_);
            running_ = nullptr;
        };
        const interruption_hooks hooks{started, ended};
        // Nothing may leave this thread: running out of memory here loses
        // this version's diagnostics, not the server.
        try {
            job_results results;
            results.check = check_document(*job.text, job.limits, hooks);
            if (!is_current(job)) continue;
            publish_(job, results);
            if (!job.run) continue;
            results.run = run_document(*job.text, job.limits, hooks);
            if (!is_current(job)) continue;
            publish_(job, results);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velk --lsp: checking %s failed: %s\n", job.uri.c_str(), e.what());
        }
    }
}

}  // namespace velk::lsp
