#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sky {

enum class LogLevel { Info, Error };

// The platform log: ordinary and error lines, handed to every sink in order.
class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    void info(std::string_view line) { write(LogLevel::Info, line); }
    void error(std::string_view line) { write(LogLevel::Error, line); }
    void write(LogLevel level, std::string_view line) {
        if (sinks_.empty() && early_.size() < kMaxEarlyLines) early_.emplace_back(level, std::string(line));
        for (auto& sink : sinks_) sink(level, line);
    }
    // Lines written before the first sink (the store's problems found while the world is
    // made, say) reach that sink as soon as it is added.
    int addSink(Sink sink) {
        sinks_.push_back(std::move(sink));
        if (sinks_.size() == 1) {
            for (auto& [level, line] : early_) sinks_[0](level, line);
            early_.clear();
            early_.shrink_to_fit();
        }
        return static_cast<int>(sinks_.size()) - 1;
    }

private:
    static constexpr size_t kMaxEarlyLines = 64;
    std::vector<Sink> sinks_;
    std::vector<std::pair<LogLevel, std::string>> early_;
};

// Keeps every line, for tests and tools that read the log back.
class LogRecorder {
public:
    explicit LogRecorder(Log& log) {
        log.addSink([this](LogLevel level, std::string_view line) {
            lines.push_back({level, std::string(line)});
        });
    }
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
    // Lines of the given level that contain `needle`.
    int count(std::string_view needle, LogLevel level = LogLevel::Info) const {
        int n = 0;
        for (auto& l : lines)
            if (l.level == level && l.text.find(needle) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace sky
