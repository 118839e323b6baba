// The application facade's address opener: every address is logged and kept; a back end
// that installs an opener (the desktop's system browser) receives each one too.
#include <gtest/gtest.h>

#include "engine/world.h"
#include "support/test_world.h"

namespace sky {
namespace {

TEST(Application, OpenUrlLogsAndHandsTheAddressToTheInstalledOpener) {
    test::TestWorld w;
    std::vector<std::string> opened;
    w->app().openURL("https://example.org/before");
    w->app().setUrlOpener([&](const std::string& url) { opened.push_back(url); });
    w->app().openURL("https://example.org/privacy");
    w->app().setUrlOpener({});
    w->app().openURL("https://example.org/after");
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/privacy"});
    EXPECT_EQ(w->app().openedUrls().size(), 3u);
    EXPECT_EQ(w.log->count("Application: open URL https://example.org/", LogLevel::Info), 3);
}

}  // namespace
}  // namespace sky
