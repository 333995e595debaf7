// The three chimes and the envelope every note follows. Each chime is three short sine notes.
import type { Sound } from "../device-time";

export type ToneName = Sound["eatingStartTone"];

const tones: Record<ToneName, readonly [number, number, number]> = {
  "gentle-rise": [392, 493.88, 587.33],
  "gentle-fall": [587.33, 493.88, 392],
  "soft-bell": [523.25, 659.25, 523.25],
};

// Any name outside the table plays the bell.
export function toneNotes(tone: string): readonly number[] {
  return Object.hasOwn(tones, tone) ? tones[tone as ToneName] : tones["soft-bell"];
}

// Seconds from the moment the chime starts.
export const envelope = {
  noteSpacing: 0.28,
  attack: 0.05,
  decay: 0.85,
  stop: 0.9,
  peakScale: 0.16,
  // The exponential fall cannot reach 0, so it ends here; it is also the quietest peak.
  floor: 0.00001,
} as const;

// A volume outside 0..1 is clamped; a silent chime still needs a positive peak for the ramp.
export function peakGain(volume: number): number {
  const clamped = Number.isFinite(volume) ? Math.min(Math.max(volume, 0), 1) : 0;
  return Math.max(clamped * envelope.peakScale, envelope.floor);
}
