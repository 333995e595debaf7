// The page's wall clock and its repeating timers, in one place so tests can drive them.
export interface PageClock {
  now(): number;
  // Runs the callback every `ms` milliseconds until the answered stop is called.
  every(ms: number, run: () => void): () => void;
}

export const systemClock: PageClock = {
  now: () => Date.now(),
  every: (ms, run) => {
    const id = setInterval(run, ms);
    return () => clearInterval(id);
  },
};
