// The shared module `dom`: the bridge to the desktop layer, the element factories, the modal
// dialogs and the duration formatter.
export { invoke, listen } from "./bridge";
export type { EventHandler, NativeEvent, Unlisten } from "./bridge";
export { makeButton, makeElement, makeField, makeInput, makeParagraph, makeSelect, setText } from "./elements";
export { confirmDialog, openDialog } from "./dialogs";
export type { DialogHandle } from "./dialogs";
export { formatMinutes } from "./format";
