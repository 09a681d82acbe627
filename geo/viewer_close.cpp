// viewer_close.cpp: closing a viewer so that the loading threads of its
// database pager always wake and end.
//
// Why the pager's own cancel can hang: it tells each loading thread to finish,
// wakes the thread's read queue once and joins the thread. The terrain engine
// runs several loading threads on the same file queue, and a thread that is
// between its wait and its next request when the cancel comes takes the last
// request and blocks the queue again. A second thread that reaches its wait
// after that sleeps through the cancel's single wake-up, and the join waits
// for it for ever. Here the queues are woken again and again until every
// thread has left its loop, and only then is a thread joined.
#include "geo/viewer_close.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <osg/Notify>
#include <osgDB/DatabasePager>
#include <osgViewer/Scene>
#include <osgViewer/ViewerBase>

namespace geo {
namespace {

using LoadingThread = osgDB::DatabasePager::DatabaseThread;

constexpr auto kSlowCloseReport = std::chrono::seconds(10);

std::atomic<const char*> closingOwner{nullptr};

// Names the owner for the time of one close (closes may nest: a viewer's
// close stops its pagers).
class ClosingScope {
public:
    explicit ClosingScope(const char* owner) : previous_(closingOwner.exchange(owner ? owner : "a viewer")) {}
    ~ClosingScope() { closingOwner.store(previous_); }
    ClosingScope(const ClosingScope&) = delete;
    ClosingScope& operator=(const ClosingScope&) = delete;

private:
    const char* previous_;
};

// The pager keeps its read queues and its request switch protected (3.6 has
// no setter for the switch); pointers to those members taken through a class
// derived from the pager reach them on any pager.
class PagerInternals : public osgDB::DatabasePager {
public:
    // Requests after this are dropped: no frame restarts a stopping pager.
    static void refuseNewRequests(osgDB::DatabasePager& pager) { pager.*(&PagerInternals::_acceptNewRequests) = false; }
    static void wakeQueues(osgDB::DatabasePager& pager) {
        (pager.*(&PagerInternals::_fileRequestQueue))->release();
        (pager.*(&PagerInternals::_httpRequestQueue))->release();
    }
};

size_t countRunning(const std::vector<LoadingThread*>& threads) {
    size_t n = 0;
    for (LoadingThread* t : threads) n += t->isRunning() ? 1 : 0;
    return n;
}

}  // namespace

const char* viewerClosing() { return closingOwner.load(); }

void stopDatabasePager(osgDB::DatabasePager* pager, const char* owner) {
    if (!pager) return;
    osg::ref_ptr<osgDB::DatabasePager> keep(pager);
    ClosingScope scope(owner);
    PagerInternals::refuseNewRequests(*pager);
    std::vector<LoadingThread*> started;
    for (unsigned i = 0; i < pager->getNumDatabaseThreads(); ++i) {
        LoadingThread* t = pager->getDatabaseThread(i);
        t->setDone(true);
        if (t->isRunning()) started.push_back(t);
    }
    const auto begin = std::chrono::steady_clock::now();
    bool reported = false;
    for (size_t running = countRunning(started); running > 0; running = countRunning(started)) {
        PagerInternals::wakeQueues(*pager);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (!reported && std::chrono::steady_clock::now() - begin > kSlowCloseReport) {
            OSG_WARN << "Closing " << viewerClosing() << ": " << running
                     << " database pager thread(s) still loading" << std::endl;
            reported = true;
        }
    }
    // Every thread has returned from its loop: the joins end at once, and the
    // pager's cancel finds nothing running.
    for (LoadingThread* t : started) t->join();
    pager->cancel();
    pager->clear();
}

void closeViewer(osgViewer::ViewerBase& viewer, const char* owner) {
    ClosingScope scope(owner);
    viewer.stopThreading();
    osgViewer::ViewerBase::Scenes scenes;
    viewer.getScenes(scenes);
    for (osgViewer::Scene* scene : scenes) stopDatabasePager(scene->getDatabasePager(), viewerClosing());
}

}  // namespace geo
