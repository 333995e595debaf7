// The utility strip: the sound state with its toggle, and the saving state.
import type { Preferences } from "../device-time";
import { makeButton, makeElement } from "../dom";
import type { ClockViewContext } from "./context";
import { savingLabel } from "./texts";

export const soundUnavailableMessage = "Sound is unavailable. Check your browser or device settings.";

export interface Strip {
  element: HTMLElement;
  soundLabel: HTMLSpanElement;
  soundButton: HTMLButtonElement;
}

function withSoundEnabled(enabled: boolean): (preferences: Preferences) => Preferences {
  return (preferences) => ({ ...preferences, sound: { ...preferences.sound, enabled } });
}

function soundItem(context: ClockViewContext): Strip {
  const { store } = context;
  const audio = context.host.audio;
  const turnOff = async (): Promise<void> => {
    audio.stop();
    await store.update(withSoundEnabled(false));
  };
  // Sound is switched on only once the audio has started; a failed start changes nothing.
  const toggle = async (): Promise<void> => {
    const sound = store.preferences.sound;
    if (sound.enabled && audio.ready) return turnOff();
    const started = await audio.enable();
    if (!started.ok) {
      context.showMessage(soundUnavailableMessage);
      return;
    }
    audio.preview(sound.eatingStartTone, Math.min(0.2, sound.volume));
    await store.update(withSoundEnabled(true));
  };

  const soundLabel = makeElement("span", "utility-label");
  // Its label follows the audio's state, which the per-second update reads.
  const soundButton = makeButton("", () => void toggle(), "text-button");
  const element = makeElement("div", "utility-item");
  element.append(soundLabel, soundButton);
  if (store.preferences.sound.enabled && !audio.ready) {
    element.append(makeButton("Turn sound off", () => void turnOff(), "text-button"));
  }
  return { element, soundLabel, soundButton };
}

function savingItem(context: ClockViewContext): HTMLDivElement {
  const saving = context.store.saving;
  const element = makeElement("div", "utility-item");
  element.append(makeElement("span", "utility-label", savingLabel(saving)));
  if (saving === "failed" || saving === "protected") {
    element.append(makeButton("Review saving", () => context.showView("settings"), "text-button"));
  }
  return element;
}

export function utilityStrip(context: ClockViewContext): Strip {
  const sound = soundItem(context);
  const element = makeElement("div", "utility-strip");
  element.append(sound.element, savingItem(context));
  return { element, soundLabel: sound.soundLabel, soundButton: sound.soundButton };
}
