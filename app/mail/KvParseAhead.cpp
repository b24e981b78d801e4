/*
 * Parses downloaded messages on worker threads and hands the results to the main thread in the
 * order they were added. Add gives each job a running number, starts workers lazily up to the
 * thread count, and queues the job. Each worker takes a job, parses it outside the lock, files the
 * result under its number, and queues a single HandOver on the main thread unless one is already
 * on its way. HandOver delivers consecutive numbers from handedOver onward and stops at the first
 * gap, so a slow early parse holds back faster later ones. Workers and queued hand-overs share
 * TState through shared_ptr, so it outlives the owner.
 */
#include "KvParseAhead.h"

#include "Thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

struct TKvParseAhead::TState {
    std::mutex lock;
    std::condition_variable work;
    std::deque<std::pair<std::uint64_t, TKvParsedMail>> jobs;  // in the order given
    std::map<std::uint64_t, TKvParsedMail> ready;              // parsed, waiting for their turn
    std::uint64_t given = 0;
    std::uint64_t handedOver = 0;
    bool stopping = false;
    bool posted = false;  // a hand-over is on its way to the main thread
    TDone done;           // empty once the owner is gone
    int threadCount = 1;
    std::vector<std::thread> threads;  // owner's thread only

    // On the main thread: the results whose turn has come, in order.
    static void HandOver(const std::shared_ptr<TState>& state)
    {
        for (;;) {
            TKvParsedMail parsed;
            TDone done;
            {
                std::lock_guard<std::mutex> guard(state->lock);
                const auto next = state->ready.find(state->handedOver);
                // It stops at the first number not yet parsed, or once the destructor has cleared
                // done. Clearing posted under the same lock lets the next worker that files a
                // result queue a fresh hand-over.
                if (next == state->ready.end() || !state->done) {
                    state->posted = false;
                    return;
                }
                parsed = std::move(next->second);
                state->ready.erase(next);
                ++state->handedOver;
                done = state->done;
            }
            // The callback runs on a copy, outside the lock, so it can call Add or Pending without
            // deadlocking on the mutex.
            done(parsed);
        }
    }

    static void Parse(TKvParsedMail& job)
    {
        try {
            auto mail = std::make_unique<TKvMimeObj>();
            TKvContentIdMap contentIds;
            LoadMailFromBytes(*mail, job.Bytes, contentIds);
            job.Mail = std::move(mail);
        } catch (const std::exception& e) {
            job.Error = e.what();
        } catch (...) {
            job.Error = "读取邮件时发生未知错误";
        }
    }

    static void Run(const std::shared_ptr<TState>& state)
    {
        for (;;) {
            std::pair<std::uint64_t, TKvParsedMail> job;
            {
                std::unique_lock<std::mutex> guard(state->lock);
                state->work.wait(guard, [&] { return state->stopping || !state->jobs.empty(); });
                // A stop ends the worker even when jobs are still queued; the destructor drops
                // them anyway.
                if (state->stopping) return;
                job = std::move(state->jobs.front());
                state->jobs.pop_front();
            }
            Parse(job.second);
            {
                std::lock_guard<std::mutex> guard(state->lock);
                state->ready.emplace(job.first, std::move(job.second));
                // A queued HandOver loops until it reaches a gap, so it will also pick up this
                // result; only the worker that sets posted queues another.
                if (state->posted) continue;
                state->posted = true;
            }
            kv::TThread::Queue([state] { HandOver(state); });
        }
    }
};

TKvParseAhead::TKvParseAhead(TDone done, int threads) : state_(std::make_shared<TState>())
{
    state_->done = std::move(done);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // With 8 cores this gives clamp(7, 1, 4) = 4 threads. When hardware_concurrency reports 0, it
    // gives clamp(-1, 1, 4) = 1.
    state_->threadCount = threads > 0 ? threads : std::clamp(cores - 1, 1, 4);
}

TKvParseAhead::~TKvParseAhead()
{
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->stopping = true;
        // With done empty, a HandOver still queued on the main thread returns without calling back
        // into the freed owner.
        state_->done = nullptr;
        state_->jobs.clear();
    }
    state_->work.notify_all();
    // A parse under way runs to its end; its result stays in ready and is never delivered.
    for (std::thread& thread : state_->threads) thread.join();
    state_->threads.clear();
}

void TKvParseAhead::Add(int mailNo, std::string bytes)
{
    // The threads vector is touched only on the owner's thread, so it is read without the lock.
    // One worker starts per Add until threadCount is reached.
    if (static_cast<int>(state_->threads.size()) < state_->threadCount) {
        std::shared_ptr<TState> state = state_;
        state_->threads.emplace_back([state] { TState::Run(state); });
    }
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        TKvParsedMail job;
        job.MailNo = mailNo;
        job.Bytes = std::move(bytes);
        state_->jobs.emplace_back(state_->given++, std::move(job));
    }
    state_->work.notify_one();
}

int TKvParseAhead::Pending() const
{
    std::lock_guard<std::mutex> guard(state_->lock);
    // This counts jobs that are queued, being parsed, or parsed but not yet handed over.
    return static_cast<int>(state_->given - state_->handedOver);
}
