/*
 * Looks up, stores and removes credentials through libsecret without making the caller wait. Each
 * request becomes a job that one worker thread runs with blocking calls, while a watchdog thread
 * cancels and answers jobs that pass their deadline. Worker, watchdog and destructor may all try
 * to answer the same job; the `finished` flag, guarded by the core's mutex, lets only the first
 * through. Callbacks are posted to the dispatcher and do not run on these two threads. On
 * destruction the open jobs are answered as unavailable before the worker is joined or, if it is
 * stuck, detached.
 */
#include "secret_service_storage.h"

#include "cipher.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qelvo::state {

namespace {

using SteadyClock = std::chrono::steady_clock;

const SecretSchema* schema() {
    // With SECRET_SCHEMA_NONE the schema name takes part in matching, so changing it would make
    // items already stored impossible to find. The null entry ends the attribute list.
    static const SecretSchema s = {
        "org.qelvo.Tools.Credential",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

struct Job {
    enum class Kind { Lookup, Store, Remove } kind;
    std::string name;
    std::string secret;
    CredentialStorage::LookupDone lookupDone;
    CredentialStorage::WriteDone writeDone;
    GCancellable* cancellable = g_cancellable_new();
    SteadyClock::time_point deadline;
    bool finished = false;  // under Core::mutex

    // Jobs are shared between the queue, the open list and the threads using them, so this runs
    // when the last of them lets go.
    ~Job() {
        wipeText(secret);
        g_object_unref(cancellable);
    }
};

// Takes ownership of `error` and frees it, so the caller's pointer must not be used afterwards.
// The fallback is used when a call failed without setting an error.
std::string errorText(GError* error, const char* fallback) {
    std::string text = error ? error->message : fallback;
    g_clear_error(&error);
    return text;
}

CredentialLookup unavailable(std::string reason) {
    return {CredentialLookup::Kind::Unavailable, {}, std::move(reason)};
}

// Finds the one item of `name`. A locked item (the keyring was not unlocked,
// or its prompt went unanswered) is unavailable, never absent.
CredentialLookup runLookup(const std::string& name, GCancellable* cancellable) {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
    if (!service) return unavailable(errorText(error, "no secret service"));
    // The table has no destroy functions and only borrows both strings; `name` must stay alive
    // until the search returns.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("name"), const_cast<char*>(name.c_str()));
    // Without SECRET_SEARCH_ALL at most one item comes back, which is why only the head of the
    // list is read below.
    GList* items = secret_service_search_sync(
        service, schema(), attributes,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), cancellable,
        &error);
    g_hash_table_unref(attributes);
    g_object_unref(service);
    if (error) {
        g_list_free_full(items, g_object_unref);
        return unavailable(errorText(error, ""));
    }
    CredentialLookup result{CredentialLookup::Kind::Absent, {}, {}};
    if (items) {
        auto* item = static_cast<SecretItem*>(items->data);
        SecretValue* value = secret_item_get_locked(item) ? nullptr : secret_item_get_secret(item);
        if (!value) {
            result = unavailable("the keyring is locked");
        } else {
            gsize length = 0;
            // The secret is copied by its length, not up to the first zero byte, and before the
            // value that owns the data is released.
            const gchar* data = secret_value_get(value, &length);
            result = {CredentialLookup::Kind::Found, std::string(data, length), {}};
            secret_value_unref(value);
        }
    }
    g_list_free_full(items, g_object_unref);
    return result;
}

CredentialLookup runStore(const Job& job) {
    GError* error = nullptr;
    std::string label = "QELVO Tools: " + job.name;
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), job.secret.c_str(),
                                   job.cancellable, &error, "name", job.name.c_str(), nullptr);
    if (!ok) return unavailable(errorText(error, "not stored"));
    // A write has no secret to return; `answer` only checks that the kind is not Unavailable.
    return {CredentialLookup::Kind::Found, {}, {}};
}

CredentialLookup runRemove(const Job& job) {
    GError* error = nullptr;
    // The return value is also false when nothing matched, so only `error` tells a failure from an
    // item that was already gone.
    secret_password_clear_sync(schema(), job.cancellable, &error, "name", job.name.c_str(), nullptr);
    if (error) return unavailable(errorText(error, ""));
    return {CredentialLookup::Kind::Absent, {}, {}};
}

}  // namespace

struct SecretServiceCredentialStorage::Core {
    platform::Dispatcher& dispatcher;
    std::chrono::milliseconds timeout;
    std::mutex mutex;
    std::condition_variable workerWake;
    std::condition_variable watchdogWake;
    std::condition_variable workerGone;
    std::deque<std::shared_ptr<Job>> queue;
    std::vector<std::shared_ptr<Job>> open;  // submitted and not yet answered
    bool stopping = false;
    bool workerExited = false;

    Core(platform::Dispatcher& d, std::chrono::milliseconds t) : dispatcher(d), timeout(t) {}

    void submit(std::shared_ptr<Job> job) {
        bool closed = false;
        {
            std::lock_guard lock(mutex);
            // The deadline runs from submission, so time in the queue counts: with a timeout of 10
            // s, a job that waits 8 s has 2 s left for its own call.
            job->deadline = SteadyClock::now() + timeout;
            closed = stopping;
            if (closed) {
                job->finished = true;
            } else {
                queue.push_back(job);
                open.push_back(job);
            }
        }
        if (closed) {
            answer(*job, unavailable("credential storage closed"));
            return;
        }
        workerWake.notify_one();
        // The watchdog may be sleeping without a deadline, or towards another job's, and has to
        // take this one into account.
        watchdogWake.notify_one();
    }

    // Answers `job` once; later answers (a call finishing after its
    // deadline) are dropped.
    void finish(const std::shared_ptr<Job>& job, CredentialLookup result) {
        {
            std::lock_guard lock(mutex);
            if (job->finished) return;
            job->finished = true;
            std::erase(open, job);
        }
        answer(*job, std::move(result));
    }

    // Moves the callback out of the job, so it may run only once per job; callers set `finished`
    // first. It is called without the mutex held, which keeps the dispatcher's code out of the
    // lock.
    void answer(Job& job, CredentialLookup result) {
        if (job.kind == Job::Kind::Lookup) {
            dispatcher.post(
                [done = std::move(job.lookupDone), r = std::move(result)]() mutable { done(std::move(r)); });
        } else {
            // Found after a store and Absent after a removal both count as success.
            CredentialWrite write{result.kind != CredentialLookup::Kind::Unavailable, result.reason};
            dispatcher.post([done = std::move(job.writeDone), write]() { done(write); });
        }
    }

    void runWorker() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                workerWake.wait(lock, [&] { return stopping || !queue.empty(); });
                // Stopping wins over queued work. Jobs left in the queue are still in `open`, from
                // which the destructor answers them.
                if (stopping) break;
                job = std::move(queue.front());
                queue.pop_front();
                if (job->finished) continue;  // timed out while waiting its turn
            }
            CredentialLookup result = job->kind == Job::Kind::Lookup  ? runLookup(job->name, job->cancellable)
                                      : job->kind == Job::Kind::Store ? runStore(*job)
                                                                      : runRemove(*job);
            finish(job, std::move(result));
        }
        std::lock_guard lock(mutex);
        workerExited = true;
        workerGone.notify_all();
    }

    // Sleeps until the earliest deadline among the open jobs. Every wake-up leads to a new scan,
    // so spurious ones do no harm.
    void runWatchdog() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            auto now = SteadyClock::now();
            std::vector<std::shared_ptr<Job>> late;
            auto next = SteadyClock::time_point::max();
            for (const auto& job : open) {
                if (job->deadline <= now)
                    late.push_back(job);
                else
                    next = std::min(next, job->deadline);
            }
            if (!late.empty()) {
                // `finish` locks the same mutex, so it has to be released here. `open` may change
                // meanwhile, hence the fresh scan afterwards.
                lock.unlock();
                for (const auto& job : late) {
                    // Cancelling asks a blocked libsecret call to return, so that the worker can
                    // go on to the next job.
                    g_cancellable_cancel(job->cancellable);
                    finish(job, unavailable("credential storage did not answer in time"));
                }
                lock.lock();
                continue;
            }
            if (next == SteadyClock::time_point::max())
                watchdogWake.wait(lock);
            else
                watchdogWake.wait_until(lock, next);
        }
    }

    std::thread worker;
    std::thread watchdog;
};

SecretServiceCredentialStorage::SecretServiceCredentialStorage(platform::Dispatcher& dispatcher,
                                                               std::chrono::milliseconds timeout)
    : core_(std::make_shared<Core>(dispatcher, timeout)) {
    // The worker keeps the core alive on its own, so it can be left behind
    // if libsecret never returns.
    core_->worker = std::thread([core = core_] { core->runWorker(); });
    // The watchdog gets a plain pointer and does not keep the core alive, so the destructor must
    // join it before letting the core go.
    core_->watchdog = std::thread([core = core_.get()] { core->runWatchdog(); });
}

SecretServiceCredentialStorage::~SecretServiceCredentialStorage() {
    std::vector<std::shared_ptr<Job>> open;
    {
        std::lock_guard lock(core_->mutex);
        core_->stopping = true;
        // A copy is needed because `finish` erases from `open` while the loop below runs. No job
        // can be added once `stopping` is set.
        open = core_->open;
    }
    core_->workerWake.notify_all();
    core_->watchdogWake.notify_all();
    core_->watchdog.join();
    for (const auto& job : open) {
        g_cancellable_cancel(job->cancellable);
        // Answering before the wait for the worker means that a result arriving later finds the
        // job finished and is dropped, even from a detached worker.
        core_->finish(job, unavailable("credential storage closed"));
    }
    std::unique_lock lock(core_->mutex);
    // Gives a cancelled call two seconds to return, so that a hanging one cannot block shutdown
    // for good.
    if (core_->workerGone.wait_for(lock, std::chrono::seconds(2), [&] { return core_->workerExited; })) {
        lock.unlock();
        core_->worker.join();
    } else {
        lock.unlock();
        // A std::thread that is still joinable when destroyed terminates the program, so the stuck
        // worker has to be detached.
        core_->worker.detach();
    }
}

void SecretServiceCredentialStorage::lookup(const std::string& name, LookupDone done) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Lookup;
    job->name = name;
    job->lookupDone = std::move(done);
    core_->submit(std::move(job));
}

void SecretServiceCredentialStorage::store(const std::string& name, const std::string& secret,
                                           WriteDone done) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Store;
    job->name = name;
    // The job needs its own copy, since this method returns before the worker uses the secret.
    job->secret = secret;
    job->writeDone = std::move(done);
    core_->submit(std::move(job));
}

void SecretServiceCredentialStorage::remove(const std::string& name, WriteDone done) {
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Remove;
    job->name = name;
    job->writeDone = std::move(done);
    core_->submit(std::move(job));
}

}  // namespace qelvo::state
