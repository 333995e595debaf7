// The entry module `index`: mounts the page into #app.
import "../styles/index.css";
import { mountStartScreen } from "./start-screen";

const root = document.getElementById("app");
if (root === null) throw new Error("Application root missing.");
void mountStartScreen(root);
