#pragma once

#include <string>

namespace kw::requestlog {

// Queues one line for stderr and returns at once. A writer thread drains the queue; when stderr
// stops draining (a full pipe nobody reads), lines beyond the queue's room are counted and
// dropped instead of stopping the server.
void line(std::string text);

// Waits until the queued lines are written (at shutdown), for at most a second.
void flush();

}  // namespace kw::requestlog
