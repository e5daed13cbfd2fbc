// The world step on a worker pool. The physics library steps each island of the world as a chain of calls that
// depend on each other, and asks for as many chains as it is told there are threads. The chains start on the
// pool, one for each thread; every call a chain posts runs on the thread that posted it, after the call posting it
// returns, so the only hand-over between threads is the islands each chain takes from the library's shared counter.
// An island is stepped by one thread from start to end, its sums in one order, and gives the same result on any
// thread.
#include "physics/physics_threads.h"

#include <ode/ode.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

struct physics_call;

struct physics_wait {
  std::atomic<bool> done{false};
};

struct physics_call {
  std::atomic<intptr_t> pending{0};  // dependencies not yet done; while the call runs, one more for the run
  std::atomic<bool> started{false};   // set by the running thread before it calls
  std::atomic<int> failed{0};         // the call or one of its dependencies failed
  dThreadedCallFunction* function = nullptr;
  void* context = nullptr;
  dcallindex_t index = 0;
  physics_call* dependent = nullptr;  // the call this one is a dependency of; null for none
  int* summary_fault = nullptr;       // set to the failure when done; null for none
  physics_wait* wait = nullptr;       // marked done when done; null for none
  physics_call* next = nullptr;       // in a thread's list of calls ready to run
};

struct physics_threads {
  quav_workers* pool = nullptr;  // null: every call on the stepping thread
  int32_t threads = 2;           // the threads it started with, at least 2
  std::atomic<int32_t> limit{2};  // what the library is told: 1 to threads
  std::mutex lock;               // guards the fields below and the mutex groups' creation
  std::vector<std::unique_ptr<physics_call[]>> blocks;  // call storage, reused by every step
  size_t blocks_used = 0;                               // blocks handed out since the last step ended
  uint64_t step = 0;  // this step's number, unique in the program: a thread's block of an older one is stale
  std::vector<physics_call*> ready;                     // calls posted from outside any chain, ready to run
  size_t ready_taken = 0;                               // of ready, the ones a thread took
  // Called by the stepping thread before the next step's first chain runs, then cleared; null for none.
  void (*before_islands)(void*) = nullptr;
  void* before_context = nullptr;
};

namespace {

constexpr size_t BLOCK_CALLS = 64;
std::atomic<uint64_t> step_numbers{0};

// The thread's place in the call storage and its calls ready to run, last posted first.
struct thread_calls {
  physics_threads* owner = nullptr;
  uint64_t step = 0;
  physics_call* block = nullptr;
  size_t used = BLOCK_CALLS;
  physics_call* ready = nullptr;
  bool in_chain = false;  // the thread is running calls: what it posts runs here
};
thread_local thread_calls here;

physics_threads* of(dThreadingImplementationID impl) { return reinterpret_cast<physics_threads*>(impl); }

physics_call* new_call(physics_threads* t) {
  if (here.owner != t || here.step != t->step || here.used == BLOCK_CALLS) {
    std::lock_guard<std::mutex> hold(t->lock);
    if (t->blocks_used == t->blocks.size()) t->blocks.emplace_back(new physics_call[BLOCK_CALLS]);
    here.block = t->blocks[t->blocks_used++].get();
    here.owner = t;
    here.step = t->step;
    here.used = 0;
  }
  physics_call* c = &here.block[here.used++];
  c->~physics_call();
  return new (c) physics_call;
}

void make_ready(physics_threads* t, physics_call* c) {
  if (here.in_chain) {
    c->next = here.ready;
    here.ready = c;
    return;
  }
  std::lock_guard<std::mutex> hold(t->lock);
  t->ready.push_back(c);
}

void finish(physics_threads* t, physics_call* c);

void release(physics_threads* t, physics_call* c, intptr_t change) {
  if (c->pending.fetch_add(change, std::memory_order_acq_rel) + change != 0) return;
  if (c->started.load(std::memory_order_relaxed))
    finish(t, c);
  else
    make_ready(t, c);
}

void finish(physics_threads* t, physics_call* c) {
  const int failed = c->failed.load(std::memory_order_relaxed);
  if (c->summary_fault) *c->summary_fault = failed;
  if (c->wait) c->wait->done.store(true, std::memory_order_release);
  if (physics_call* d = c->dependent) {
    if (failed) d->failed.store(1, std::memory_order_relaxed);
    release(t, d, -1);
  }
}

void run(physics_threads* t, physics_call* c) {
  c->pending.store(1, std::memory_order_relaxed);
  c->started.store(true, std::memory_order_relaxed);
  if (!c->function(c->context, c->index, reinterpret_cast<dCallReleaseeID>(c)))
    c->failed.store(1, std::memory_order_relaxed);
  release(t, c, -1);
}

// One of the calls posted from outside any chain, then everything it leads to on this thread.
void run_chain(void* context, int32_t) {
  physics_threads* t = static_cast<physics_threads*>(context);
  physics_call* c = nullptr;
  {
    std::lock_guard<std::mutex> hold(t->lock);
    if (t->ready_taken < t->ready.size()) c = t->ready[t->ready_taken++];
  }
  if (!c) return;
  here.in_chain = true;
  run(t, c);
  while (physics_call* r = here.ready) {
    here.ready = r->next;
    run(t, r);
  }
  here.in_chain = false;
}

// Mutex groups.
struct mutex_group {
  std::unique_ptr<std::mutex[]> mutexes;
};

dMutexGroupID alloc_mutex_group(dThreadingImplementationID, dmutexindex_t count, const char* const*) {
  mutex_group* g = new (std::nothrow) mutex_group;
  if (!g) return nullptr;
  g->mutexes.reset(new (std::nothrow) std::mutex[count ? count : 1]);
  if (!g->mutexes) {
    delete g;
    return nullptr;
  }
  return reinterpret_cast<dMutexGroupID>(g);
}
void free_mutex_group(dThreadingImplementationID, dMutexGroupID group) { delete reinterpret_cast<mutex_group*>(group); }
void lock_group_mutex(dThreadingImplementationID, dMutexGroupID group, dmutexindex_t i) {
  reinterpret_cast<mutex_group*>(group)->mutexes[i].lock();
}
void unlock_group_mutex(dThreadingImplementationID, dMutexGroupID group, dmutexindex_t i) {
  reinterpret_cast<mutex_group*>(group)->mutexes[i].unlock();
}

dCallWaitID alloc_call_wait(dThreadingImplementationID) {
  return reinterpret_cast<dCallWaitID>(new (std::nothrow) physics_wait);
}
void reset_call_wait(dThreadingImplementationID, dCallWaitID wait) {
  reinterpret_cast<physics_wait*>(wait)->done.store(false);
}
void free_call_wait(dThreadingImplementationID, dCallWaitID wait) { delete reinterpret_cast<physics_wait*>(wait); }

void post_call(dThreadingImplementationID impl, int* summary_fault, dCallReleaseeID* out_releasee,
               ddependencycount_t dependencies, dCallReleaseeID dependent, dCallWaitID wait,
               dThreadedCallFunction* function, void* context, dcallindex_t index, const char*) {
  physics_threads* t = of(impl);
  physics_call* c = new_call(t);
  c->pending.store(intptr_t(dependencies), std::memory_order_relaxed);
  c->function = function;
  c->context = context;
  c->index = index;
  c->dependent = reinterpret_cast<physics_call*>(dependent);
  c->summary_fault = summary_fault;
  c->wait = reinterpret_cast<physics_wait*>(wait);
  if (out_releasee) *out_releasee = reinterpret_cast<dCallReleaseeID>(c);
  if (dependencies == 0) make_ready(t, c);
}

void alter_call_dependencies_count(dThreadingImplementationID impl, dCallReleaseeID target, ddependencychange_t change) {
  release(of(impl), reinterpret_cast<physics_call*>(target), intptr_t(change));
}

// Runs the calls posted so far, each chain on a thread of the pool, until the awaited call is done. The calls of a
// step live until its wait ends.
void wait_call(dThreadingImplementationID impl, int* out_status, dCallWaitID wait_id, const dThreadedWaitTime*,
               const char*) {
  physics_threads* t = of(impl);
  physics_wait* w = reinterpret_cast<physics_wait*>(wait_id);
  if (void (*before)(void*) = t->before_islands) {
    t->before_islands = nullptr;
    before(t->before_context);
  }
  for (;;) {
    if (w->done.load(std::memory_order_acquire)) break;
    size_t waiting;
    {
      std::lock_guard<std::mutex> hold(t->lock);
      waiting = t->ready.size() - t->ready_taken;
    }
    if (waiting == 0) break;  // nothing left that could finish it
    if (t->pool && waiting > 1)
      quav_workers_run(t->pool, int32_t(waiting), run_chain, t);
    else
      for (size_t i = 0; i < waiting; ++i) run_chain(t, 0);
  }
  if (out_status) *out_status = w->done.load(std::memory_order_acquire) ? 1 : 0;
  std::lock_guard<std::mutex> hold(t->lock);
  t->ready.clear();
  t->ready_taken = 0;
  t->blocks_used = 0;
  t->step = ++step_numbers;
}

unsigned retrieve_thread_count(dThreadingImplementationID impl) { return unsigned(of(impl)->limit.load()); }

int preallocate_resources_for_calls(dThreadingImplementationID, ddependencycount_t) { return 1; }

const dThreadingFunctionsInfo functions = {
    sizeof(dThreadingFunctionsInfo),
    alloc_mutex_group,
    free_mutex_group,
    lock_group_mutex,
    unlock_group_mutex,
    alloc_call_wait,
    reset_call_wait,
    free_call_wait,
    post_call,
    alter_call_dependencies_count,
    wait_call,
    retrieve_thread_count,
    preallocate_resources_for_calls,
};

}  // namespace

physics_threads* physics_threads_start(quav_workers* pool, int32_t threads) {
  physics_threads* t = new (std::nothrow) physics_threads;
  if (!t) return nullptr;
  t->pool = pool;
  t->threads = threads < 2 ? 2 : threads;
  t->limit = t->threads;
  t->step = ++step_numbers;
  return t;
}

void physics_threads_attach(dxWorld* world, physics_threads* threads) {
  if (!world) return;
  if (threads)
    dWorldSetStepThreadingImplementation(world, &functions, reinterpret_cast<dThreadingImplementationID>(threads));
  else
    dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
}

void physics_threads_limit(physics_threads* threads, int32_t count) {
  if (threads) threads->limit = count < 1 ? 1 : count > threads->threads ? threads->threads : count;
}

void physics_threads_before_islands(physics_threads* threads, void (*done)(void* context), void* context) {
  if (!threads) return;
  threads->before_islands = done;
  threads->before_context = context;
}

void physics_threads_stop(physics_threads* threads) { delete threads; }
