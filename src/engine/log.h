#pragma once
#include <functional>
#include <string>
#include <string_view>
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
        for (auto& sink : sinks_) sink(level, line);
    }
    int addSink(Sink sink) {
        sinks_.push_back(std::move(sink));
        return static_cast<int>(sinks_.size()) - 1;
    }

private:
    std::vector<Sink> sinks_;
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
