// Citation links and the list of study details. Links open the publication through the host, so
// the page itself never navigates away.
import { makeElement, makeParagraph } from "../dom";
import { doiResolver, evidenceCatalog } from "./catalog";
import { explainTerms } from "./queries";

// Opens a source in the user's browser; rejects with an error code when it cannot.
export type PublicationOpener = (sourceKey: string) => Promise<unknown>;

function sourceOf(key: string) {
  const source = evidenceCatalog.sources[key];
  if (source === undefined) throw new RangeError(`Unknown source ${key}.`);
  return source;
}

export function citationLink(key: string, text: string, opener: PublicationOpener): HTMLAnchorElement {
  const source = sourceOf(key);
  const link = makeElement("a", "research-link", text);
  link.href = doiResolver + source.doi;
  link.target = "_blank";
  link.rel = "noopener noreferrer";
  link.referrerPolicy = "no-referrer";
  link.setAttribute("aria-label", `${text}: ${source.title}. Opens in your browser.`);

  // At most one error line per link; it goes once the publication opens.
  let alert: HTMLParagraphElement | null = null;
  const activate = async (event: Event): Promise<void> => {
    event.preventDefault();
    try {
      await opener(key);
      alert?.remove();
      alert = null;
    } catch {
      if (alert !== null) return;
      alert = makeParagraph(`Could not open your browser. Publication DOI: ${source.doi}`, "small error");
      alert.setAttribute("role", "alert");
      link.after(alert);
    }
  };
  link.addEventListener("click", (event) => void activate(event));
  link.addEventListener("auxclick", (event) => {
    if (event.button === 1) void activate(event);
  });
  return link;
}

export function studyDetails(keys: readonly string[], opener: PublicationOpener): HTMLDetailsElement {
  const details = makeElement("details", "research-sources");
  details.append(makeElement("summary", "", `Study details & publications (${keys.length})`));
  const list = makeElement("ol", "publication-list");
  for (const key of keys) {
    const source = sourceOf(key);
    const item = makeElement("li");
    item.append(
      makeParagraph(source.citation, "source-citation"),
      citationLink(key, source.title, opener),
      makeParagraph(source.context, "small"),
      makeParagraph(explainTerms(source.finding), "small"),
      makeParagraph(`Limits: ${source.limitation}`, "small muted"),
      makeParagraph(`See: ${source.verification.locator}.`, "small muted"),
      makeParagraph(`Access: ${source.verification.access}.`, "small muted"),
    );
    list.append(item);
  }
  details.append(
    list,
    makeParagraph(
      `Source check: ${evidenceCatalog.reviewedOn}. Selected studies, not a systematic review. Summaries work offline. Publications need internet and may require a subscription.`,
      "small muted",
    ),
  );
  return details;
}
