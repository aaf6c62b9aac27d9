#pragma once

class QThreadPool;

// The pool on which archive queries and simulator listings run their children. Each task starts
// its child and waits for it on the same pool thread, which therefore outlives the child.
QThreadPool &sourcesThreadPool();
