// The process the delivery queue's kill test starts: it opens the queue file, enqueues events
// numbered [first, first + count) when asked, and sends until the queue is empty.
//   delivery_child QUEUE_FILE URL FIRST COUNT

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/net/DeliveryQueue.h"
#include "engine/net/HttpClient.h"
#include "tests/engine/net/DeliveryTestChannel.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: delivery_child QUEUE_FILE URL FIRST COUNT\n");
        return 2;
    }
    engine::Runtime runtime;
    engine::net::DeliveryQueue queue(argv[1]);
    queue.DefineChannel(delivery_test::BatchChannel());
    const int first = std::atoi(argv[3]);
    const int count = std::atoi(argv[4]);
    for (int i = first; i < first + count; ++i) queue.Enqueue("events", argv[2], delivery_test::Event(i));
    for (int frame = 0; frame < 100000 && queue.Count("events") > 0; ++frame) {
        queue.Pump();
        engine::net::HttpClient::WaitIdle(30);
        runtime.Frame(1.0);
    }
    return queue.Count("events") == 0 ? 0 : 1;
}
