// Date formatters are costly to build (each holds its own ICU formatter, memory the script's
// collector does not see) and the clock formats several times a second: each is built once.
const formatters = new Map<string, Intl.DateTimeFormat>();
// Far more than the zones and formats a page meets; only a stream of zone changes reaches it.
const keptFormatters = 32;

// Throws, as the constructor does, for options the platform refuses, such as an unknown zone.
export function dateTimeFormat(locale: string | undefined, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = JSON.stringify([locale ?? null, options]);
  let formatter = formatters.get(key);
  if (formatter === undefined) {
    formatter = new Intl.DateTimeFormat(locale, options);
    if (formatters.size >= keptFormatters) formatters.clear();
    formatters.set(key, formatter);
  }
  return formatter;
}
