#include "search/threads.h"

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "board/attacks.h"
#include "core/output.h"
#include "eval/pawns.h"
#include "search/alphabeta.h"
#include "search/hash.h"
#include "search/root.h"

namespace {

struct Helper {
    Engine* engine;
    std::thread thread;
};

// The pool: written by set_searcher_count between searches; the helpers' records are their own
// while they search, and the first searcher touches them only while they wait.
Helper* helpers = nullptr;
int helper_count = 0;
// Guards the three words below, which start and end the helpers' searches. Never destroyed: a
// program that exits with helpers waiting must not wait for them in a destructor.
std::mutex& pool_mutex = *new std::mutex;
std::condition_variable& wake_helpers = *new std::condition_variable;
std::condition_variable& helpers_idle = *new std::condition_variable;
uint64_t search_generation = 0; // moves on by one for every search the helpers join
int busy_helpers = 0;           // helpers that have not yet left the current search
bool pool_closing = false;

// Half width of a helper's aspiration window, as the first searcher's.
constexpr int HELPER_ASPIRATION = 35;

// The blocks of iterations the helpers skip, by their number (helper k takes row (k - 1) % 20):
// helpers 1 and 2 search every other depth, each the depths the other leaves out, helpers 3 to 6
// two depths of every four, and so on.
constexpr int SKIP_PATTERNS = 20;
constexpr int skip_block[SKIP_PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                           3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr int skip_phase[SKIP_PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3,
                                           4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

} // namespace

static void helper_search(Engine& engine);
static void helper_loop(int index, uint64_t seen);

int searcher_count() {
    return helper_count + 1;
}

int hardware_searchers() {
    const unsigned n = std::thread::hardware_concurrency();
    if (n < 1)
        return 1;
    return n > unsigned(MAX_SEARCHERS) ? MAX_SEARCHERS : int(n);
}

// Sets up the helper's record from the first searcher's as prepare_search does for the first,
// touching nothing that every searcher shares.
static void prepare_helper(Engine& engine) {
    prepare_searcher(engine);
    engine.searcher.poll_countdown = POLL_INTERVAL;
    engine.searcher.extend_time = 0;
    engine.stack.move_stack_start[1] = 0;
}

bool helper_skips_iteration(int helper, int plies, int game_plies) {
    const int row = (helper - 1) % SKIP_PATTERNS;
    return ((plies + game_plies + skip_phase[row]) / skip_block[row]) % 2 != 0;
}

// The helper's line and score after an iteration searched to its end.
static void complete_iteration(Engine& engine, int score) {
    const SearchStack& st = engine.stack;
    CompletedIteration& done = engine.completed;
    if (st.pv_length[0] == 0)
        return;
    done.depth = engine.searcher.iteration_depth;
    done.score = score;
    done.length = st.pv_length[0];
    for (int i = 0; i < done.length; i++)
        done.line[i] = st.pv_table[0][i];
}

// Iterative deepening on the helper's own record until the stop flag: the first searcher's loop
// without its output, its clock and its stop rules. A helper does not stop at a depth limit: its
// deeper iterations fill the table for the first searcher's last one, and it ends when that ends.
static void helper_search(Engine& engine) {
    prepare_helper(engine);
    SearcherState& s = engine.searcher;
    engine.completed.depth = 0;
    s.iteration_depth = ONE_PLY;
    prepare_iteration(engine);
    build_root_moves(engine, s.iteration_depth + ROOT_DEPTH_BONUS);
    int last_score = 0;
    const int game_plies = engine.history->move_count;
    for (; !search.stop_search && s.iteration_depth <= DEFAULT_MAX_DEPTH;
         s.iteration_depth += ONE_PLY) {
        if (s.iteration_depth > ONE_PLY &&
            helper_skips_iteration(s.helper, s.iteration_depth / ONE_PLY, game_plies))
            continue;
        prepare_iteration(engine);
        s.extend_time = 0;
        for (int i = 0; i < MAX_ROOT_MOVES; i++)
            engine.root_moves[i].flags = 0;
        int alpha = -MATE_SCORE, beta = MATE_SCORE;
        if (s.iteration_depth > ONE_PLY) {
            alpha = last_score - HELPER_ASPIRATION;
            beta = last_score + HELPER_ASPIRATION;
        }
        const int v = search_root_window(engine, alpha, beta);
        last_score = v;
        if (engine.root_move_count == 0)
            break;
        if (!search.stop_search)
            complete_iteration(engine, v);
    }
    publish_helper_nodes(engine);
}

// seen: the search generation when the thread was made. A thread that first runs after a search
// has started joins that search: taking the generation from the thread itself would let it wait
// for the next one while the first searcher waits for it.
static void helper_loop(int index, uint64_t seen) {
    // Signals are the first searcher's thread's to take: the interrupt and termination handlers
    // run there.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    Engine& engine = *helpers[index].engine;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(pool_mutex);
            wake_helpers.wait(lock, [&] { return pool_closing || search_generation != seen; });
            if (pool_closing)
                return;
            seen = search_generation;
        }
        helper_search(engine);
        std::lock_guard<std::mutex> lock(pool_mutex);
        if (--busy_helpers == 0)
            helpers_idle.notify_all();
    }
}

void end_searchers() {
    if (helper_count == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        pool_closing = true;
    }
    wake_helpers.notify_all();
    for (int i = 0; i < helper_count; i++)
        helpers[i].thread.join();
    for (int i = 0; i < helper_count; i++)
        free_engine_record(helpers[i].engine);
    delete[] helpers;
    helpers = nullptr;
    helper_count = 0;
    pool_closing = false;
}

void set_searcher_count(int count) {
    if (count < 1)
        count = 1;
    if (count > MAX_SEARCHERS)
        count = MAX_SEARCHERS;
    if (count - 1 == helper_count)
        return;
    end_searchers();
    if (count == 1)
        return;
    helpers = new Helper[count - 1];
    for (int i = 0; i < count - 1; i++) {
        helpers[i].engine = create_engine_record();
        helpers[i].engine->searcher.helper = i + 1;
    }
    helper_count = count - 1;
    for (int i = 0; i < helper_count; i++)
        helpers[i].thread = std::thread(helper_loop, i, search_generation);
}

void start_helpers(const Engine& first) {
    if (helper_count == 0)
        return;
    const PawnHashTable& cache = first.eval.pawn_cache;
    for (int i = 0; i < helper_count; i++) {
        Engine& e = *helpers[i].engine;
        e.pos = first.pos;
        *e.history = *first.history;
        if (e.eval.pawn_cache.size != cache.size)
            allocate_pawn_cache(e.eval.pawn_cache, size_t(cache.size) * PAWN_ENTRY_BYTES);
    }
    {
        std::lock_guard<std::mutex> lock(pool_mutex);
        busy_helpers = helper_count;
        search_generation++;
    }
    wake_helpers.notify_all();
}

void stop_helpers() {
    if (helper_count == 0)
        return;
    const int saved = search.stop_search;
    search.stop_search = 1;
    {
        std::unique_lock<std::mutex> lock(pool_mutex);
        helpers_idle.wait(lock, [] { return busy_helpers == 0; });
    }
    search.stop_search = saved;
}

void reset_helper_nodes() {
    for (int i = 0; i < helper_count; i++)
        __atomic_store_n(&helpers[i].engine->searcher.published_nodes, 0, __ATOMIC_RELAXED);
}

uint64_t helper_syzygy_counts(bool hits) {
    uint64_t sum = 0;
    for (int i = 0; i < helper_count; i++) {
        const SearcherState& s = helpers[i].engine->searcher;
        sum += hits ? s.syzygy_hits : s.syzygy_probes;
    }
    return sum;
}

uint64_t helper_nodes() {
    uint64_t sum = 0;
    for (int i = 0; i < helper_count; i++)
        sum += __atomic_load_n(&helpers[i].engine->searcher.published_nodes, __ATOMIC_RELAXED);
    return sum;
}

int deeper_iteration(const CompletedIteration* const* done, int count, int depth, int score,
                     int depth_limit) {
    if (abs(score) > MATE_THRESHOLD)
        return -1;
    int chosen = -1;
    for (int i = 0; i < count; i++) {
        const CompletedIteration& d = *done[i];
        if (d.depth > depth && d.depth <= depth_limit && d.score > score &&
            abs(d.score) <= MATE_THRESHOLD) {
            chosen = i;
            depth = d.depth;
            score = d.score;
        }
    }
    return chosen;
}

const Engine* deeper_helper(int depth, int score, int depth_limit) {
    const CompletedIteration* done[MAX_SEARCHERS];
    for (int i = 0; i < helper_count; i++)
        done[i] = &helpers[i].engine->completed;
    const int chosen = deeper_iteration(done, helper_count, depth, score, depth_limit);
    return chosen < 0 ? nullptr : helpers[chosen].engine;
}
