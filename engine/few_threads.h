#pragma once
// Runs `work` for every index below `count` on up to `most` threads (four unless a caller that
// holds the user waiting on a long read asks for more), this one among them, and
// returns when all are done: a cold listing or report reads hundreds of transcripts. Each index is
// taken once; `work` must only touch what its index owns.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace engine {

template <typename Work> void onFewThreads(size_t count, const Work& work, size_t most = 4)
{
    std::atomic<size_t> next{0};
    const auto loop = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    const size_t threads = std::min<size_t>(
        {size_t(std::max(1u, std::thread::hardware_concurrency())), most, std::max<size_t>(1, count)});
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool)
        t.join();
}

} // namespace engine
