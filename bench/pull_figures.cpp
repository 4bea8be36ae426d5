// SPDX-License-Identifier: MIT
// The bytes the caller is sent for one pull, counted in-process on the fake platform.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "figures.h"
#include "support/game_visit.h"

namespace ct::bench {

namespace {
constexpr int kPulls = 10;
}  // namespace

void PullFigures(const Settings&, std::vector<Figure>& figures) {
  ct::test::GameVisit visit;
  visit.WriteFile("DOOR.SYS", CallerDoorSys("10:00"));  // the fake clock starts at 10:00
  visit.WriteFile("DOOR.CFG", DoorCfg((visit.dir / "DOOR.SYS").string()));

  // Marks at each bet prompt: the bytes from one to the next are one pull as the caller gets
  // it, from the echo of the bet to the prompt for the next.
  std::vector<std::size_t> marks;
  const auto mark = [&] { marks.push_back(visit.fake.lineImpl.received.size()); };
  visit.Enter().Type("P");
  for (int i = 0; i < kPulls; ++i) visit.Check(mark).Type("1000").Enter();
  visit.Check(mark).Type("Q").Enter().Enter();
  const int status = visit.Run("DOOR.CFG /FD");

  std::vector<double> bytes;
  for (std::size_t i = 1; i < marks.size(); ++i) {
    bytes.push_back(static_cast<double>(marks[i] - marks[i - 1]));
  }
  if (status != 0 || bytes.size() != kPulls) {
    figures.push_back({"bytes sent to the caller for one pull",
                       "the scripted game did not run (status " + std::to_string(status) + ", " +
                           std::to_string(bytes.size()) + " pulls)",
                       "runs", Verdict::Fail});
    return;
  }
  const auto [least, most] = std::minmax_element(bytes.begin(), bytes.end());
  figures.push_back({"bytes sent to the caller for one pull (bet to next prompt), median of " +
                         std::to_string(kPulls),
                     std::to_string(static_cast<long>(Median(bytes))) + " B (" +
                         std::to_string(static_cast<long>(*least)) + "-" +
                         std::to_string(static_cast<long>(*most)) + ")",
                     "", Verdict::Report});
}

}  // namespace ct::bench
