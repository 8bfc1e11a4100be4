#pragma once
// How many threads each of the program's pools starts: one table, asked by
// every pool, answered from the processors this process may run on. The
// pools that run at the same time are counted against each other here, so
// that none assumes what the others take (docs/threads.md maps each thread:
// who starts it, its connection, what ends its transaction, its failure).

namespace platform {

// The program's pools of threads, by what they are for.
enum class ThreadPool {
    // A grouping's parts read on several connections (SqliteProvider::readParts):
    // the readers, the calling thread's connection one of them.
    GroupingReaders,
    // SQLite's own sorter threads of a connection (PRAGMA threads).
    SqliteSorter,
    // The grouping's partitions sorted by their keys, each thread holding one
    // partition's sort keys (SqliteGrouping.cpp).
    GroupSorters,
    // The sorted partitions merged, each thread a range of the keys.
    GroupMergers,
    // The groups copied into the held table's rows, each thread a stretch
    // of the order (SqliteHeldGroups.cpp).
    HeldGroupCopiers,
    // The statements that step a held table's stretches, the table's own
    // connection one of them (SqliteRowReader::openOverHeldGroups).
    StretchReaders,
    // The report builder's workers beside its own thread: the rows'
    // formulas, then the lines (OrderedWork).
    BuilderWorkers,
    // A long report's lines measured for its layout, the calling thread one
    // of them (RenderedReport.cpp).
    LineMeasurers,
    // A long report's PDF pages painted beside the thread that writes them
    // (PdfWriter.cpp, paintPdfPages); a short report's are painted there.
    PagePainters,
    // The PDF's page streams compressed (PdfWriter.cpp, PageDeflater).
    PageDeflaters,
};

// The processors this process may run on: those of its CPU affinity (a
// container's or taskset's limit), else the machine's; at least 1.
int availableProcessors();

// The threads `pool` starts on a machine of `processors` processors (the
// caller's own thread counted where the pool's comment says so). Never below
// 0; 0 means the work is done on the caller's thread.
int threadsFor(ThreadPool pool, int processors);

// The threads `pool` starts here: threadsFor(pool, availableProcessors()).
int threadsFor(ThreadPool pool);

} // namespace platform
