// The real host, reporting when the sign-in page has drawn its first frame.
#include "bench_report.h"
#include "host_main.h"

int main(int argc, char *argv[])
{
    return runHost(argc, argv, [](QQuickView &) { reportFirstFrameAndQuit(); });
}
