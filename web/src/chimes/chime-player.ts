// Plays the reminder chimes with the engine's own audio graph: one oscillator and one gain node
// per note, no sound files.
import type { Reminder } from "../clock";
import type { Result, Sound } from "../device-time";
import { envelope, peakGain, toneNotes } from "./tones";

export type AudioFailure = "denied" | "unavailable";

// The parts of the platform's audio context the player uses, so tests can hand in their own.
export type ChimeContext = Pick<BaseAudioContext, "state" | "currentTime" | "destination" | "createOscillator" | "createGain"> & {
  resume(): Promise<void>;
};

export interface ChimePlayerOptions {
  createContext?: () => ChimeContext;
  // Resolves after the given milliseconds; the start of the context is not awaited longer.
  delay?: (ms: number) => Promise<void>;
}

// Without a sound server WebKit never settles the context's start; past this the answer is "denied".
export const startTimeoutMs = 1500;

const timedOut = Symbol("timed out");

export class ChimePlayer {
  #context: ChimeContext | null = null;
  readonly #active = new Set<OscillatorNode>();
  readonly #createContext: () => ChimeContext;
  readonly #delay: (ms: number) => Promise<void>;

  constructor(options: ChimePlayerOptions = {}) {
    this.#createContext = options.createContext ?? (() => new AudioContext());
    this.#delay = options.delay ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
  }

  get ready(): boolean {
    return this.#context !== null && this.#context.state === "running";
  }

  async enable(): Promise<Result<void, AudioFailure>> {
    let context: ChimeContext;
    let started: Promise<unknown>;
    try {
      this.#context ??= this.#createContext();
      context = this.#context;
      started = context.resume();
    } catch {
      return { ok: false, reason: "unavailable" };
    }
    const deadline = this.#delay(startTimeoutMs).then(() => timedOut);
    try {
      if ((await Promise.race([started, deadline])) === timedOut) return { ok: false, reason: "denied" };
    } catch {
      return { ok: false, reason: "unavailable" };
    }
    return context.state === "running" ? { ok: true, value: undefined } : { ok: false, reason: "denied" };
  }

  preview(tone: string, volume: number): Result<void, AudioFailure> {
    const context = this.#context;
    if (context === null || context.state !== "running") return { ok: false, reason: "denied" };
    // Chimes never overlap.
    this.stop();
    const startsAt = context.currentTime;
    const peak = peakGain(volume);
    toneNotes(tone).forEach((frequency, k) => this.#note(context, frequency, startsAt + k * envelope.noteSpacing, peak));
    return { ok: true, value: undefined };
  }

  play(reminder: Pick<Reminder, "kind">, sound: Sound): Result<void, AudioFailure> {
    let tone: string = sound.fastingStartTone;
    if (reminder.kind === "eating-ending") tone = "soft-bell";
    else if (reminder.kind === "eating-start") tone = sound.eatingStartTone;
    return this.preview(tone, sound.volume);
  }

  stop(): void {
    for (const oscillator of this.#active) {
      try {
        oscillator.stop();
      } catch {
        // Already stopped or never started: nothing is sounding either way.
      }
    }
    this.#active.clear();
  }

  #note(context: ChimeContext, frequency: number, at: number, peak: number): void {
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = "sine";
    oscillator.frequency.setValueAtTime(frequency, at);
    gain.gain.setValueAtTime(0, at);
    gain.gain.linearRampToValueAtTime(peak, at + envelope.attack);
    gain.gain.exponentialRampToValueAtTime(envelope.floor, at + envelope.decay);
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.addEventListener("ended", () => {
      this.#active.delete(oscillator);
      oscillator.disconnect();
      gain.disconnect();
    });
    this.#active.add(oscillator);
    oscillator.start(at);
    oscillator.stop(at + envelope.stop);
  }
}
