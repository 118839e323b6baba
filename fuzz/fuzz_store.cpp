// libFuzzer target: a store file as the store replays it at start, and the same bytes as
// records another process appended, which a write takes in. Whatever the bytes, the store
// opens, and a value written to a store that says it saves is there after a reopen.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/store/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // In memory where the machine offers it: the store syncs to disk, which a disk makes slow.
    static const std::filesystem::path folder =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        ("sky_fuzz_store_" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder / "prefs.db", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    auto quiet = [](const std::string&) {};
    bool saved = false;
    {
        sky::KeyValueStore store(folder, quiet);
        for (const auto& [key, value] : store.entries())
            if (store.getInt(key, value + 1) != value) __builtin_trap();
        store.setInt("FuzzWritten", 1234);
        saved = store.persistent();
    }
    {
        sky::KeyValueStore again(folder, quiet);
        if (saved && again.getInt("FuzzWritten") != 1234) __builtin_trap();  // an acknowledged write was lost
    }

    // The same bytes as another process's appends to a sound store: the next write takes them in.
    std::filesystem::remove_all(folder, ec);
    sky::KeyValueStore store(folder, quiet);
    store.setInt("Before", 1);
    {
        std::ofstream out(folder / "prefs.db", std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    store.setInt("After", 2);
    if (store.getInt("After") != 2) __builtin_trap();
    sky::KeyValueStore reader(folder, quiet);
    (void)reader.entries();
    return 0;
}
