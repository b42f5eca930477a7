// The update check's reading of a reply body (UpdateManager::evaluate_reply, without the
// network), for replies of 10 KB to 4 MB of four shapes, against the reading this check had
// before (nlohmann's parser with a depth callback, which costs the square of the number of
// objects in an array), measured in the same run:
//
//   shallow         [{"a":1},{"a":1},…]: many small objects, the case that was quadratic
//   nested at limit an array of arrays each nested to the check's depth limit, read whole
//   too deep        [[[…]]] nested half the reply's length deep: refused at level 65
//   notes           the site's reply offering 1.1, with notes of that length
//
// BM_CountThenParse times the other linear way that was considered (a pass that counts the
// depth, then a plain parse into a value). Each row reports bytes_per_second and s_per_byte (time per byte of reply); a linear
// reading keeps s_per_byte flat from 10 KB to 4 MB. The summary at the end gives, per shape,
// the per-byte time at the largest size divided by that at the smallest.
//
//   bench_updatecheck [benchmark flags]
//   QUILLCAST_BENCH_OLD_MAX=bytes   the largest reply the old reading is timed on (default
//                                   1000000: at 4 MB it takes minutes per shallow reply)

#include "UpdateManager.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Json = nlohmann::json;

const std::vector<int64_t> Sizes { 10000, 40000, 160000, 640000, 1000000, 2000000, 4000000 };

enum Shape { Shallow, NestedAtLimit, TooDeep, Notes };
const char* const ShapeNames[] = { "shallow", "nested_at_limit", "too_deep", "notes" };

// `text` padded with spaces before its last character to exactly `size` bytes.
std::string padded(std::string text, std::size_t size)
{
    if (text.size() < size)
        text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
}

std::string reply(Shape shape, std::size_t size)
{
    switch (shape) {
    case Shallow: {
        const std::string element = R"({"a":1})";
        std::string text = "[";
        while (text.size() + element.size() + 2 <= size)
            text += element + ",";
        text.back() = ']';
        return padded(text, size);
    }
    case NestedAtLimit: {
        // The outer array is level 1; each element adds the other levels up to the limit.
        const int levels = UpdateManager::MaxReplyDepth - 1;
        const std::string element = std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
        std::string text = "[";
        while (text.size() + element.size() + 2 <= size)
            text += element + ",";
        text.back() = ']';
        return padded(text, size);
    }
    case TooDeep:
        return std::string(size / 2, '[') + std::string(size - size / 2, ']');
    case Notes: {
        const std::string head = R"([{"acf":{"mac_version":1.1,"mac_new_content":")";
        const std::string tail = R"("}}])";
        return head + std::string(size > head.size() + tail.size() ? size - head.size() - tail.size() : 0, 'n') + tail;
    }
    }
    return {};
}

// Swallows what the check writes to the standard streams while it is timed.
class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class QuietStreams
{
public:
    QuietStreams()
        : m_out(std::cout.rdbuf(&m_null))
        , m_err(std::cerr.rdbuf(&m_null))
    {
    }
    ~QuietStreams()
    {
        std::cout.rdbuf(m_out);
        std::cerr.rdbuf(m_err);
    }

private:
    NullBuffer m_null;
    std::streambuf* m_out;
    std::streambuf* m_err;
};

// The reading the check had before: the whole reply parsed into a value, the depth limited
// by the parser's callback (which, in nlohmann/json 3.11, looks through the parent's
// elements at every end of an object), and parsing going on to the end after "too deep".
bool oldReading(const std::string& body)
{
    bool tooDeep = false;
    const auto keepShallow = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= UpdateManager::MaxReplyDepth)
            tooDeep = true;
        return !tooDeep;
    };
    const Json parsed = Json::parse(body, keepShallow, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    return !tooDeep && !parsed.is_discarded();
}

// The other linear way considered: a pass over the parser's events that only counts the depth
// and stops at the limit, then the whole reply parsed into a value (which builds every
// element, where the check builds element 0 only).
class DepthCounter : public nlohmann::json_sax<Json>
{
public:
    bool tooDeep = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool key(string_t&) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return --m_depth, true; }
    bool end_array() override { return --m_depth, true; }
    bool parse_error(std::size_t, const std::string&, const Json::exception&) override { return false; }

private:
    bool open()
    {
        tooDeep = m_depth >= UpdateManager::MaxReplyDepth;
        ++m_depth;
        return !tooDeep;
    }
    int m_depth = 0;
};

bool countThenParse(const std::string& body)
{
    DepthCounter counter;
    if (!Json::sax_parse(body, &counter, Json::input_format_t::json, /*strict=*/true, /*ignore_comments=*/false))
        return false;
    const Json parsed = Json::parse(body, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    return !parsed.is_discarded();
}

void setCounters(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["s_per_byte"] = benchmark::Counter(double(bytes),
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdateReply(benchmark::State& state)
{
    const auto shape = Shape(state.range(0));
    const std::string body = reply(shape, std::size_t(state.range(1)));
    UpdateManager::product_type = "macos";
    UpdateManager::kernel_type = "darwin";
    UpdateManager manager(1.0);
    manager.skip_version = 0;
    QuietStreams quiet;
    for (auto _ : state) {
        manager.has_new_version = false;
        benchmark::DoNotOptimize(manager.evaluate_reply(body));
    }
    setCounters(state, body.size());
    state.SetLabel(ShapeNames[shape]);
}

// One of the other ways of reading, for comparison: `read` takes the body alone.
template <bool (*read)(const std::string&)>
void BM_OtherReading(benchmark::State& state)
{
    const auto shape = Shape(state.range(0));
    const std::string body = reply(shape, std::size_t(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(body));
    setCounters(state, body.size());
    state.SetLabel(ShapeNames[shape]);
}

// Adds the per-shape linearity summary to the console's table.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only for a terminal.
    SummaryReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // One figure per case: the run itself, or the median of its repetitions.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((!median && !single) || run.error_occurred)
                continue;
            const auto bytes = run.counters.find("s_per_byte");
            if (bytes == run.counters.end())
                continue;
            const std::string name = run.run_name.function_name + " " + run.report_label;
            const std::string& args = run.run_name.args;
            m_perByte[name].push_back({ args.substr(args.find('/') + 1), bytes->second.value });
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nPer-byte time, smallest and largest reply (a linear reading keeps them alike; a\n"
                    "reading that stops at the depth limit takes the same time whatever the length):\n");
        for (const auto& [name, points] : m_perByte) {
            if (points.empty())
                continue;
            const auto& first = points.front();
            const auto& last = points.back();
            std::printf("  %-34s %-14s %8.3f ns/B   %-14s %8.3f ns/B   x%.2f\n", name.c_str(),
                        first.first.c_str(), first.second * 1e9, last.first.c_str(), last.second * 1e9,
                        last.second / first.second);
        }
    }

private:
    std::map<std::string, std::vector<std::pair<std::string, double>>> m_perByte;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The manager opens the settings store: not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    int64_t oldMax = 1000000;
    if (const char* text = std::getenv("QUILLCAST_BENCH_OLD_MAX"))
        oldMax = std::atoll(text);

    for (int shape = Shallow; shape <= Notes; ++shape) {
        for (const int64_t size : Sizes) {
            benchmark::RegisterBenchmark("BM_UpdateReply", BM_UpdateReply)
                ->Args({ shape, size })
                ->ArgNames({ "shape", "bytes" })
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int shape = Shallow; shape <= Notes; ++shape) {
        for (const int64_t size : Sizes) {
            benchmark::RegisterBenchmark("BM_CountThenParse", BM_OtherReading<countThenParse>)
                ->Args({ shape, size })
                ->ArgNames({ "shape", "bytes" })
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int shape = Shallow; shape <= Notes; ++shape) {
        for (const int64_t size : Sizes) {
            if (size > oldMax)
                continue;
            benchmark::RegisterBenchmark("BM_OldUpdateReply", BM_OtherReading<oldReading>)
                ->Args({ shape, size })
                ->ArgNames({ "shape", "bytes" })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
