// Queue priorities of request operations on the run queue (vt_Searcher::opQ).
#pragma once

#include <QString>

// The run-queue priority of a request type: searches go ahead of every other waiting
// request (8, "very high"); everything else runs at normal priority (0).
int queuePriorityForRequestType(const QString& requestType);
