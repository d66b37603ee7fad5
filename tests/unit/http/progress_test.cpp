// The texts the downloads report, the coalescing of progress writes and the download file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "net/download_file.h"
#include "net/http/progress_text.h"
#include "net/progress_writer.h"

namespace {

using lf::net::ProgressWriter;
namespace http = lf::net::http;

// Exact halves go to the even neighbour: 1/8 = 12.5 gives 12, 3/8 = 37.5 gives 38, and 199/200 =
// 99.5 gives 100. The last case, 200 MiB of 200 MiB, must still give 100.
TEST(ProgressText, PercentageRoundsHalvesToEven) {
  struct Case {
    long long received, total;
    const char* percent;
  } cases[] = {{512, 1024, "50"},
               {1, 8, "12"},
               {3, 8, "38"},
               {5, 8, "62"},
               {7, 8, "88"},
               {0, 8, "0"},
               {8, 8, "100"},
               {199, 200, "100"},
               {1, 3, "33"},
               {2, 3, "67"},
               {200LL << 20, 200LL << 20, "100"}};
  for (const Case& c : cases) {
    EXPECT_EQ(http::Percentage(c.received, c.total), c.percent) << c.received << " of " << c.total;
  }
}

TEST(ProgressText, RateIsCutNotRoundedAndRemainingIsATime) {
  EXPECT_EQ(http::RateText(1023, 1000), "0.99 kb/sec");  // 0.999
  EXPECT_EQ(http::RateText(2048, 1000), "2.00 kb/sec");
  EXPECT_EQ(http::RateText(10240, 0), "10000.00 kb/sec");  // no time yet counts as 1 ms
  EXPECT_EQ(http::RemainingText(1000, 3000, 2000, 4000), "0:00:06");
  // Hours are not limited to a day or to two digits.
  EXPECT_EQ(http::RemainingText(1, 3600 * 1000, 1000, 10), "1000:00:00");
  EXPECT_EQ(http::RemainingText(1000, 3000, 2000, 0), "");  // total unknown
}

// An event loop whose clock and timers the test moves by hand.
class FakeLoop : public lf::services::EventLoop {
 public:
  void ProcessPendingEvents() override {}
  void Wait(int ms) override { Advance(ms); }
  void After(int ms, std::function<void()> callback) override { timers_.emplace(now_ + ms, std::move(callback)); }
  long long Now() const override { return now_; }
  void Advance(long long ms) {
    const long long end = now_ + ms;
    // Each due timer runs with now_ set to its own due time. A timer that a callback adds is also
    // run when it falls due before end, and the clock then stops at end.
    while (!timers_.empty() && timers_.begin()->first <= end) {
      // The timer is taken out before its callback runs, so a callback that adds timers cannot
      // disturb the loop.
      auto timer = timers_.extract(timers_.begin());
      now_ = timer.key();
      timer.mapped()();
    }
    now_ = end;
  }

 private:
  long long now_ = 1000;
  std::multimap<long long, std::function<void()>> timers_;
};

// Takes the first field of each written report.
std::vector<std::string> Values(const std::vector<ProgressWriter::Report>& reports) {
  std::vector<std::string> values;
  for (const auto& report : reports) values.push_back(report.at(0));
  return values;
}

// The clock moves 1 ms every 100 offers, 2000 ms in all, so an interval of 25 ms allows about 80
// writes, give or take 3.
TEST(ProgressWriter, ABurstOfReportsBecomesOneWritePerInterval) {
  FakeLoop loop;
  std::vector<ProgressWriter::Report> written;
  ProgressWriter writer(
      loop, [&](const ProgressWriter::Report& r) { written.push_back(r); }, 25);
  // 200,000 reads of a 200 MB download arriving over 2 s: one report per 10 µs.
  for (int i = 1; i <= 200000; ++i) {
    writer.Offer({std::to_string(i)});
    if (i % 100 == 0) loop.Advance(1);
  }
  writer.Commit({"done"});
  loop.Advance(100);
  EXPECT_LE(written.size(), 2000u / 25 + 3);
  EXPECT_GE(written.size(), 2000u / 25 - 3);
  EXPECT_EQ(written.back().at(0), "done");
  EXPECT_EQ(written[written.size() - 2].at(0), "200000");  // the last offer is not lost
}

// Offer writes only from a timer. A repeated "7" is dropped, both commits are written in order,
// and the "40" offered between commits is kept. The final "OK" is written because the value before
// it was "40".
TEST(ProgressWriter, DropsRepeatsKeepsCommitsInOrderAndWritesNothingInsideTheOffer) {
  FakeLoop loop;
  std::vector<ProgressWriter::Report> written;
  ProgressWriter writer(
      loop, [&](const ProgressWriter::Report& r) { written.push_back(r); }, 25);
  writer.Offer({"7"});
  EXPECT_TRUE(written.empty());  // never from inside the transfer's callback
  loop.Advance(0);
  writer.Offer({"7"});
  writer.Offer({"7"});
  loop.Advance(50);
  writer.Commit({"12"});
  writer.Commit({"OK"});
  writer.Offer({"40"});
  writer.Commit({"OK"});
  loop.Advance(0);
  EXPECT_EQ(Values(written), (std::vector<std::string>{"7", "12", "OK", "40", "OK"}));
}

// Flush writes "1" at once. The "2" is still pending when the writer is destroyed, and the timer
// that fires later must write nothing.
TEST(ProgressWriter, FlushWritesPendingAtOnceAndATimerAfterDestructionDoesNothing) {
  FakeLoop loop;
  std::vector<ProgressWriter::Report> written;
  {
    ProgressWriter writer(
        loop, [&](const ProgressWriter::Report& r) { written.push_back(r); }, 25);
    writer.Offer({"1"});
    writer.Flush();
    writer.Offer({"2"});
  }
  loop.Advance(100);
  EXPECT_EQ(Values(written), (std::vector<std::string>{"1"}));
}

class DownloadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("download_file_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  size_t Entries() { return std::distance(std::filesystem::directory_iterator(dir_), {}); }
  std::filesystem::path dir_;
};

// Create leaves the target untouched until Commit replaces it, and dropping the file without a
// commit leaves nothing behind. Append writes to the existing file itself, so Discard keeps the
// appended byte. Create throws when the folder does not exist.
TEST_F(DownloadFileTest, TheOlderFileStaysUntilTheNewOneIsComplete) {
  const std::string target = (dir_ / "a.bin").string();
  std::ofstream(target) << "older";
  {
    auto file = lf::net::DownloadFile::Create(target);
    file->Write("new bytes");
    EXPECT_EQ(Read("a.bin"), "older");
  }  // dropped without a commit
  EXPECT_EQ(Read("a.bin"), "older");
  EXPECT_EQ(Entries(), 1u);
  auto file = lf::net::DownloadFile::Create(target);
  file->Write("new bytes");
  EXPECT_TRUE(file->Commit());
  EXPECT_EQ(Read("a.bin"), "new bytes");
  EXPECT_EQ(Entries(), 1u);
  auto more = lf::net::DownloadFile::Append(target);
  more->Write("+");
  more->Discard();  // a resumed file keeps what arrived
  EXPECT_EQ(Read("a.bin"), "new bytes+");
  EXPECT_THROW(lf::net::DownloadFile::Create((dir_ / "no/such/folder/x").string()), std::runtime_error);
}

}  // namespace
