// Times as the user reads them: the system's locale, with the hour cycle the user chose.
import { dateTimeFormat, type Display } from "../device-time";

export type TimeFormat = Display["timeFormat"];

function hourCycle(format: TimeFormat): { hourCycle?: "h12" | "h23" } {
  if (format === "12-hour") return { hourCycle: "h12" };
  if (format === "24-hour") return { hourCycle: "h23" };
  return {};
}

// Wall-clock times have no date or zone of their own: they are placed on a fixed UTC day.
function onFixedDay(hours: number, minutes: number): number {
  return Date.UTC(2020, 0, 1, hours, minutes);
}

export function formatClockTime(time: string, format: TimeFormat): string {
  const instant = onFixedDay(Number(time.slice(0, 2)), Number(time.slice(3, 5)));
  return formatInstantTime(instant, "UTC", format);
}

export function formatInstantTime(instant: number, zone: string, format: TimeFormat): string {
  return dateTimeFormat(undefined, {
    timeZone: zone,
    hour: "numeric",
    minute: "2-digit",
    ...hourCycle(format),
  }).format(instant);
}

// The dial's hour labels: the hour alone, such as "3 PM" or "15".
export function formatDialHour(hour: number, format: TimeFormat): string {
  return dateTimeFormat(undefined, { timeZone: "UTC", hour: "numeric", ...hourCycle(format) }).format(
    onFixedDay(hour, 0),
  );
}

// A zone the platform cannot format in (an unknown or empty name) must not break the clock.
export function formattableZone(zone: string): string {
  try {
    dateTimeFormat(undefined, { timeZone: zone });
    return zone;
  } catch {
    return "UTC";
  }
}
