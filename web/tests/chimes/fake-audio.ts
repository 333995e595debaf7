// An audio context stand-in that records the graph the player builds.
import type { ChimeContext } from "../../src/chimes";

export interface ParamCall {
  method: string;
  value: number;
  at: number;
}

class FakeParam {
  calls: ParamCall[] = [];
  setValueAtTime(value: number, at: number): void {
    this.calls.push({ method: "set", value, at });
  }
  linearRampToValueAtTime(value: number, at: number): void {
    this.calls.push({ method: "linear", value, at });
  }
  exponentialRampToValueAtTime(value: number, at: number): void {
    this.calls.push({ method: "exponential", value, at });
  }
}

export class FakeNode extends EventTarget {
  connections: unknown[] = [];
  disconnected = false;
  connect(target: unknown): void {
    this.connections.push(target);
  }
  disconnect(): void {
    this.disconnected = true;
  }
}

export class FakeOscillator extends FakeNode {
  type = "square";
  frequency = new FakeParam();
  startedAt: number | null = null;
  stoppedAt: number[] = [];
  failStop = false;
  start(at: number): void {
    this.startedAt = at;
  }
  stop(at = 0): void {
    if (this.failStop) throw new Error("InvalidStateError");
    this.stoppedAt.push(at);
  }
}

export class FakeGain extends FakeNode {
  gain = new FakeParam();
}

export class FakeContext {
  state: AudioContextState = "suspended";
  currentTime = 10;
  destination = { name: "destination" };
  oscillators: FakeOscillator[] = [];
  gains: FakeGain[] = [];
  // How resume() behaves: start running, never settle (no sound server), or refuse.
  resumeMode: "run" | "hang" | "reject" = "run";

  resume(): Promise<void> {
    if (this.resumeMode === "hang") return new Promise(() => undefined);
    if (this.resumeMode === "reject") return Promise.reject(new Error("NotAllowedError"));
    this.state = "running";
    return Promise.resolve();
  }
  createOscillator(): FakeOscillator {
    const oscillator = new FakeOscillator();
    this.oscillators.push(oscillator);
    return oscillator;
  }
  createGain(): FakeGain {
    const gain = new FakeGain();
    this.gains.push(gain);
    return gain;
  }
  asContext(): ChimeContext {
    return this as unknown as ChimeContext;
  }
}
