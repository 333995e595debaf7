// Reminders: the sound switch, the reminder preview, the chime volume and tones, quiet hours.
import { Quiet, type Sound } from "../device-time";
import { makeButton, makeElement, makeField, makeInput, makeParagraph, makeSelect } from "../dom";
import { edit, settingsSection, type SettingsContext } from "./context";
import { settingsMessages, settingsTexts } from "./texts";

const tones = [
  ["gentle-rise", "Gentle rise"],
  ["gentle-fall", "Gentle fall"],
  ["soft-bell", "Soft bell"],
] as const;

type ToneKey = "eatingStartTone" | "fastingStartTone";
type Tone = Sound[ToneKey];

function soundActions(context: SettingsContext): HTMLElement {
  const { store, host, showMessage } = context;
  const { audio } = host;
  const sound = store.preferences.sound;
  const muting = sound.enabled && audio.ready;

  const turnOff = (): void => {
    audio.stop();
    void edit(store, (preferences) => {
      preferences.sound.enabled = false;
    });
  };
  const turnOn = async (): Promise<void> => {
    const enabled = await audio.enable();
    if (!enabled.ok) {
      showMessage(settingsMessages.soundFailed);
      return;
    }
    // A quiet sample of what the user just switched on.
    audio.preview(sound.eatingStartTone, Math.min(sound.volume, 0.2));
    await edit(store, (preferences) => {
      preferences.sound.enabled = true;
    });
  };
  const previewReminder = async (): Promise<void> => {
    const detail = { id: "preview", occurrenceId: "preview", kind: "eating-ending", atMs: context.now() };
    window.dispatchEvent(new CustomEvent("clock-reminder", { detail }));
    if (!sound.enabled) return;
    if ((await audio.enable()).ok) audio.preview("soft-bell", sound.volume);
  };

  const actions = makeElement("div", "settings-actions");
  actions.append(makeButton(muting ? "Mute sound" : "Enable sound", () => (muting ? turnOff() : void turnOn()), "button secondary"));
  if (sound.enabled && !audio.ready) actions.append(makeButton("Turn sound off", turnOff, "text-button"));
  actions.append(makeButton("Preview reminder", () => void previewReminder(), "button secondary"));
  return actions;
}

function toneRow(context: SettingsContext, key: ToneKey, label: string): HTMLElement {
  const { store, host, showMessage } = context;
  const select = makeSelect(tones, store.preferences.sound[key]);
  select.id = key;
  select.addEventListener("change", () => {
    void edit(store, (preferences) => {
      preferences.sound[key] = select.value as Tone;
    });
  });
  const preview = async (): Promise<void> => {
    const enabled = await host.audio.enable();
    const played = enabled.ok && host.audio.preview(select.value, store.preferences.sound.volume).ok;
    if (!played) showMessage(settingsMessages.previewUnavailable);
  };
  const row = makeElement("div", "tone-row");
  row.append(makeField(label, select), makeButton(`Preview ${label.toLowerCase()}`, () => void preview(), "button secondary"));
  return row;
}

function quietHoursForm({ store }: SettingsContext): HTMLFormElement {
  const quiet = store.preferences.sound.quietHours;
  const start = makeInput("time", quiet?.start ?? "22:00");
  const end = makeInput("time", quiet?.end ?? "07:00");
  const fields = makeElement("div", "time-fields");
  fields.append(makeField("Quiet hours start", start), makeField("Quiet hours end", end));
  const error = makeParagraph("", "error");
  error.setAttribute("role", "alert");
  const save = makeElement("button", "button secondary", "Save quiet hours");
  save.type = "submit";

  const form = makeElement("form");
  form.append(fields, error, save);
  if (quiet !== null) {
    form.append(
      makeButton(
        "Remove quiet hours",
        () =>
          void edit(store, (preferences) => {
            preferences.sound.quietHours = null;
          }),
        "text-button",
      ),
    );
  }
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    // Both times are checked and stored together.
    const checked = Quiet.safeParse({ start: start.value, end: end.value });
    if (!checked.success) {
      error.textContent = settingsMessages.quietInvalid;
      return;
    }
    error.textContent = "";
    void edit(store, (preferences) => {
      preferences.sound.quietHours = checked.data;
    });
  });
  return form;
}

export function remindersSection(context: SettingsContext): HTMLElement {
  const { store } = context;
  const volume = makeInput("range");
  volume.id = "volume";
  volume.min = "0";
  volume.max = "0.6";
  volume.step = "0.05";
  // A stored volume above the range (from a restored backup) shows the slider at its end and
  // stays stored until the slider is moved.
  volume.value = String(store.preferences.sound.volume);
  volume.addEventListener("change", () => {
    void edit(store, (preferences) => {
      preferences.sound.volume = Number(volume.value);
    });
  });

  const details = makeElement("details");
  details.append(
    makeElement("summary", "", "Sound and quiet hours"),
    makeField("Chime volume", volume, settingsTexts.volumeHint),
    toneRow(context, "eatingStartTone", "Eating starts"),
    toneRow(context, "fastingStartTone", "Fasting starts"),
    makeParagraph(settingsTexts.quietNote, "small muted"),
    quietHoursForm(context),
  );

  const section = settingsSection("Reminders", settingsTexts.remindersIntro);
  section.append(makeParagraph(settingsTexts.backgroundHint, "small muted"), soundActions(context), details);
  return section;
}
