// PeerRun.h: the comparison scenes the benchmarks run with the `love` program,
// when it is installed, and the figures those scenes print as "key value" lines.
#ifndef BENCH_SUPPORT_PEERRUN_H
#define BENCH_SUPPORT_PEERRUN_H

#include <string>
#include <vector>

// Whether the `love` program is on the PATH.
bool peerInstalled();

// Runs the peer scene in folder with args once, headless when there is no display
// and without audio, and reads its output: the last figure printed as "key value",
// 0 when it printed none or could not run. With timeoutSeconds above 0 the run is
// cut at that limit, so that a scene that hangs cannot keep a bench from its end.
double peerFigure(const std::string& folder, const std::vector<std::string>& args, const std::string& key,
                  int timeoutSeconds = 0);

#endif
