<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>vorlinex::AtomicFile</name>
    <message>
        <source>Datei &quot;%1&quot; konnte nicht geschrieben werden: %2</source>
        <translation>The file &quot;%1&quot; could not be written: %2</translation>
    </message>
    <message>
        <source>Datei &quot;%1&quot; konnte nicht geschrieben werden: kein gültiger Dateiname</source>
        <translation>The file &quot;%1&quot; could not be written: not a valid file name</translation>
    </message>
    <message>
        <source>Datei &quot;%1&quot; konnte nicht nach &quot;%2&quot; umbenannt werden: %3</source>
        <translation>The file &quot;%1&quot; could not be renamed to &quot;%2&quot;: %3</translation>
    </message>
</context>
<context>
    <name>vorlinex::AviWriter</name>
    <message>
        <source>AVI-Ausgabe lässt sich nicht anlegen</source>
        <translation>the AVI output cannot be created</translation>
    </message>
    <message>
        <source>Video &quot;%1&quot;: leeres Bild</source>
        <translation>Video &quot;%1&quot;: empty picture</translation>
    </message>
    <message>
        <source>Kodierer lässt sich nicht öffnen</source>
        <translation>the encoder cannot be opened</translation>
    </message>
</context>
<context>
    <name>vorlinex::CaptureSession</name>
    <message>
        <source>Capture gestoppt, z.Zt. keine Ausgabe von Bildern !</source>
        <translation>Capture stopped, no pictures are put out at present!</translation>
    </message>
    <message>
        <source>Capture aktiv !</source>
        <translation>Capture active!</translation>
    </message>
    <message>
        <source>WebCam aktiv, Int.%1sec.</source>
        <translation>Webcam active, interval %1 s</translation>
    </message>
    <message>
        <source>WebCam aktiv, Int.%1min.</source>
        <translation>Webcam active, interval %1 min</translation>
    </message>
    <message>
        <source>Speicherort für CaptureBild fehlt, kein Capture möglich !</source>
        <translation>The capture picture has no place to be saved, no capture possible!</translation>
    </message>
    <message>
        <source>Speicherort für CapVideo fehlt, kein Capture möglich !</source>
        <translation>The capture video has no place to be saved, no capture possible!</translation>
    </message>
    <message>
        <source>Speicherort für Video fehlt, kein Capture möglich !</source>
        <translation>The video has no place to be saved, no capture possible!</translation>
    </message>
    <message>
        <source>Zeitlimit prüfen, z.Zt. keine Ausgabe möglich !</source>
        <translation>Checking the time limit, no output possible at present!</translation>
    </message>
    <message>
        <source>Capture läuft !</source>
        <translation>Capture running!</translation>
    </message>
    <message>
        <source>Zur Zeit keine Ausgabe von Bildern, da nicht im Zeitlimit !</source>
        <translation>No pictures are put out at present: outside the time limit!</translation>
    </message>
    <message>
        <source>Capture-Count: %1</source>
        <translation>Capture count: %1</translation>
    </message>
    <message>
        <source>%1 -&gt; FTP-Transfer läuft!</source>
        <translation>%1 -&gt; FTP transfer running!</translation>
    </message>
    <message>
        <source>FTP-Count: %1</source>
        <translation>FTP count: %1</translation>
    </message>
    <message>
        <source>Stop und Reboot !</source>
        <translation>Stop and reboot!</translation>
    </message>
    <message>
        <source>Ausgabe von Bildern im Zeitlimit !</source>
        <translation>Pictures are put out within the time limit!</translation>
    </message>
</context>
<context>
    <name>vorlinex::CaptureToolbar</name>
    <message>
        <source>Capture</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>Capture starten / beenden</source>
        <translation>Starts / ends capturing</translation>
    </message>
    <message>
        <source>rot = Bild wird gespeichert,
grün = Pause,
gelb = warten auf Zeitlimit,
grau = kein Capture.</source>
        <translation>red = picture is being saved,
green = pause,
yellow = waiting for the time limit,
grey = no capture.</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Capture beenden</source>
        <translation>Ends capturing</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Bild jetzt mit Zeitstempel speichern</source>
        <translation>Saves the picture with a time stamp now</translation>
    </message>
    <message>
        <source>Einpassen</source>
        <translation>Fit</translation>
    </message>
    <message>
        <source>Bild an das Fenster anpassen</source>
        <translation>Fits the picture to the window</translation>
    </message>
    <message>
        <source>Vorschau</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Bearbeitetes Bild anzeigen Ein/Aus</source>
        <translation>Shows the processed picture on/off</translation>
    </message>
    <message>
        <source>Bereich</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Bereich für das Bild selektieren</source>
        <translation>Selects the region for the picture</translation>
    </message>
    <message>
        <source>Maske</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>Bereiche maskieren, die verdeckt werden sollen</source>
        <translation>Masks areas that are to be hidden</translation>
    </message>
    <message>
        <source>Bewegung</source>
        <translation>Motion</translation>
    </message>
    <message>
        <source>Bereich für die Bewegungssteuerung selektieren</source>
        <translation>Selects the region for motion control</translation>
    </message>
    <message>
        <source>Motion on</source>
        <translation>Motion on</translation>
    </message>
    <message>
        <source>Bewegungssteuerung ein/aus</source>
        <translation>Motion control on/off</translation>
    </message>
    <message>
        <source>Schwelle der Bildänderung in Prozent</source>
        <translation>Threshold of the picture change in percent</translation>
    </message>
    <message>
        <source>akt. Bildänderungen in %
im Motionsections Bereich</source>
        <translation>Current picture change in %
in the motion region</translation>
    </message>
    <message>
        <source>rot = Video wird aufgenommen,
gelb= Motion check,
grün= Pause,
grau= keine Video Aufnahme</source>
        <translation>red = video is being recorded,
yellow = motion check,
green = pause,
grey = no video recording</translation>
    </message>
    <message>
        <source>Video on</source>
        <translation>Video on</translation>
    </message>
    <message>
        <source>AVI-Video zusätzlich aufnehmen</source>
        <translation>Also records an AVI video</translation>
    </message>
    <message>
        <source>akt. Videolänge in sec.</source>
        <translation>Current video length in sec.</translation>
    </message>
    <message>
        <source>noch Videoaufnahmezeit nach
positiven Motioncheck in sec.</source>
        <translation>Recording time left after
a positive motion check in sec.</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Einstellungen öffnen
Achtung Capture wird beendet !!!</source>
        <translation>Opens the settings.
Capturing stops!</translation>
    </message>
    <message>
        <source>FTP</source>
        <translation>FTP</translation>
    </message>
    <message>
        <source>FTP-Einstellungen</source>
        <translation>FTP settings</translation>
    </message>
    <message>
        <source>rot    = FTP-Transfer läuft,
grün = FTP-Transfer möglich,
gelb = Internet Verbindung nicht geprüft
grau = kein FTP-Transfer möglich.</source>
        <translation>red = FTP transfer running,
green = FTP transfer possible,
yellow = Internet connection not checked
grey = no FTP transfer possible.</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>HTTP-Server</source>
        <translation>HTTP server</translation>
    </message>
    <message>
        <source>rot = HTTP-Server Zugriff
grün = HTTP-Server an
grau = kein HTTP-Server aus</source>
        <translation>red = HTTP server request
green = HTTP server on
grey = HTTP server off</translation>
    </message>
</context>
<context>
    <name>vorlinex::CommandLine</name>
    <message>
        <source>--language braucht de, en oder system</source>
        <translation>--language needs de, en or system</translation>
    </message>
    <message>
        <source>--language braucht de, en oder system, nicht &apos;%1&apos;</source>
        <translation>--language needs de, en or system, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>--station braucht einen Ordner</source>
        <translation>--station needs a folder</translation>
    </message>
    <message>
        <source>unbekannte Option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Aufruf: vorlinex [--station ORDNER] [--language de|en|system] [START [Minuten]]

  --station ORDNER  der Stationsordner mit vorlinex.ini, den Auswahldateien und den
                    Logs; ohne ihn der Ordner des Programms, wenn er beschreibbar ist,
                    sonst $XDG_DATA_HOME/vorlinex
  --language de|en|system
                    die Sprache der Oberfläche für diesen Lauf, vor der Einstellung;
                    system folgt LANGUAGE, LC_ALL, LC_MESSAGES und LANG
  START [Minuten]   Capture nach dem Start beginnen, auf Wunsch nach so vielen Minuten
  --help, -h        diese Hilfe
  --version         die Version

Umgebung:
  VORLINEX_FTP_PASSWORD        das FTP-Passwort, für den Betrieb als Dienst
  VORLINEX_FTP_PASSWORD_FILE   eine Datei, deren erste Zeile das FTP-Passwort ist
  VORLINEX_HTTP_PASSWORD       das Passwort des eingebauten HTTP-Servers
  VORLINEX_HTTP_PASSWORD_FILE  eine Datei, deren erste Zeile dieses Passwort ist
  VORLINEX_SIMULATED_VIDEO     N simulierte Video-Geräte &quot;Vorlinex Testbild&quot; nach den
                               echten, zum Vorführen und Testen ohne Kamera
  QTWEBENGINE_DISABLE_SANDBOX  1 erlaubt den Start als root ohne die Sandbox der
                               Browser-Engine
</source>
        <translation>Usage: vorlinex [--station FOLDER] [--language de|en|system] [START [minutes]]

  --station FOLDER  the station folder with vorlinex.ini, the selection files
                    and the logs; without it the program&apos;s folder when that is
                    writable, else $XDG_DATA_HOME/vorlinex
  --language de|en|system
                    the interface&apos;s language for this run, over the setting;
                    system follows LANGUAGE, LC_ALL, LC_MESSAGES and LANG
  START [minutes]   start capturing after start-up, optionally after so many
                    minutes
  --help, -h        this help
  --version         the version

Environment:
  VORLINEX_FTP_PASSWORD        the FTP password, for running as a service
  VORLINEX_FTP_PASSWORD_FILE   a file whose first line is the FTP password
  VORLINEX_HTTP_PASSWORD       the password of the built-in HTTP server
  VORLINEX_HTTP_PASSWORD_FILE  a file whose first line is that password
  VORLINEX_SIMULATED_VIDEO     N simulated video devices &quot;Vorlinex Testbild&quot;
                               after the real ones, for demonstrations and
                               tests without a camera
  QTWEBENGINE_DISABLE_SANDBOX  1 allows the start as root without the
                               browser engine&apos;s sandbox
</translation>
    </message>
</context>
<context>
    <name>vorlinex::CompressorDialog</name>
    <message>
        <source>0 = verlustfrei, 51 = kleinste Datei</source>
        <translation>0 = lossless, 51 = smallest file</translation>
    </message>
    <message>
        <source>1 = beste Qualität, 31 = kleinste Datei</source>
        <translation>1 = best quality, 31 = smallest file</translation>
    </message>
    <message>
        <source>Kompressor einstellen</source>
        <translation>Compressor settings</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Qualität</source>
        <translation>Quality</translation>
    </message>
</context>
<context>
    <name>vorlinex::CompressorOptions</name>
    <message>
        <source>Kompressor-Einstellungen lassen sich nicht speichern: %1</source>
        <translation>The compressor settings cannot be saved: %1</translation>
    </message>
</context>
<context>
    <name>vorlinex::DesktopSource</name>
    <message>
        <source>Desktop Capture braucht eine Anzeige (X11 oder Wayland); ohne sie nimmt die Station nur Webseiten und Videogeräte auf</source>
        <translation>Desktop capture needs a display (X11 or Wayland); without one the station captures only web pages and video devices</translation>
    </message>
    <message>
        <source>Kein Bildschirm vorhanden</source>
        <translation>No screen present</translation>
    </message>
    <message>
        <source>Der Bildschirm kann nicht gelesen werden</source>
        <translation>The screen cannot be read</translation>
    </message>
</context>
<context>
    <name>vorlinex::FfmpegFile</name>
    <message>
        <source>Video &quot;%1&quot;: %2 (%3)</source>
        <translation>Video &quot;%1&quot;: %2 (%3)</translation>
    </message>
    <message>
        <source>Video &quot;%1&quot;: Bildrate %2 ist ungültig</source>
        <translation>Video &quot;%1&quot;: the frame rate %2 is not valid</translation>
    </message>
    <message>
        <source>Video &quot;%1&quot;: die alte Datei lässt sich nicht löschen</source>
        <translation>Video &quot;%1&quot;: the old file cannot be deleted</translation>
    </message>
    <message>
        <source>Datei lässt sich nicht anlegen</source>
        <translation>the file cannot be created</translation>
    </message>
    <message>
        <source>Videospur lässt sich nicht anlegen</source>
        <translation>the video track cannot be created</translation>
    </message>
    <message>
        <source>Dateikopf lässt sich nicht schreiben</source>
        <translation>the file header cannot be written</translation>
    </message>
    <message>
        <source>kein Speicher für ein Bild</source>
        <translation>no memory for a picture</translation>
    </message>
    <message>
        <source>Bild lässt sich nicht umwandeln</source>
        <translation>the picture cannot be converted</translation>
    </message>
    <message>
        <source>Bild lässt sich nicht kodieren</source>
        <translation>the picture cannot be encoded</translation>
    </message>
    <message>
        <source>Bild lässt sich nicht schreiben</source>
        <translation>the picture cannot be written</translation>
    </message>
    <message>
        <source>Datei lässt sich nicht schreiben</source>
        <translation>the file cannot be written</translation>
    </message>
    <message>
        <source>Index lässt sich nicht schreiben</source>
        <translation>the index cannot be written</translation>
    </message>
    <message>
        <source>Datei lässt sich nicht schließen</source>
        <translation>the file cannot be closed</translation>
    </message>
</context>
<context>
    <name>vorlinex::FileNameEdit</name>
    <message>
        <source>Datei wählen</source>
        <translation>Choose file</translation>
    </message>
    <message>
        <source>Alle(*.*</source>
        <translation>All files</translation>
    </message>
</context>
<context>
    <name>vorlinex::FrameConverter</name>
    <message>
        <source>Das Bildformat des Video-Geräts kann nicht umgewandelt werden.</source>
        <translation>The video device&apos;s picture format cannot be converted.</translation>
    </message>
</context>
<context>
    <name>vorlinex::FtpWindow</name>
    <message>
        <source>Host, IP-Adresse oder URL; ein anderer Port als 21 mit &quot;Host:Port&quot;</source>
        <translation>Host, IP address or URL; a port other than 21 as &quot;host:port&quot;</translation>
    </message>
    <message>
        <source>festlegen des Dateinamens für den Upload</source>
        <translation>Sets the file name for the upload</translation>
    </message>
    <message>
        <source>festlegen eines 2ten Dateinamens für den Upload</source>
        <translation>Sets a second file name for the upload</translation>
    </message>
    <message>
        <source>Host,IP oder URL</source>
        <translation>Host, IP or URL</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>remote Directory</source>
        <translation>Remote folder</translation>
    </message>
    <message>
        <source>Dateiname1</source>
        <translation>File name 1</translation>
    </message>
    <message>
        <source>Dateiname2</source>
        <translation>File name 2</translation>
    </message>
    <message>
        <source>als Thread</source>
        <translation>As thread</translation>
    </message>
    <message>
        <source>Check Internet</source>
        <translation>Check Internet</translation>
    </message>
    <message>
        <source>Prüfung ob Internetverbindung 
vorhanden ist, Anzeige mit LED !</source>
        <translation>Checks whether there is an Internet
connection, shown by the lamp.</translation>
    </message>
    <message>
        <source>Password On</source>
        <translation>Keep password</translation>
    </message>
    <message>
        <source>Password speichern,
wichtig bei Autostart.</source>
        <translation>Stores the password,
needed for an automatic start.</translation>
    </message>
    <message>
        <source>auto Quit</source>
        <translation>Auto quit</translation>
    </message>
    <message>
        <source>Nach jedem FTP-Transfer wieder abmelden.</source>
        <translation>Logs out after every FTP transfer.</translation>
    </message>
    <message>
        <source>passiv Mode</source>
        <translation>Passive mode</translation>
    </message>
    <message>
        <source>FTP im passiv Mode ausführen</source>
        <translation>Uses FTP in passive mode</translation>
    </message>
    <message>
        <source>Last Error load</source>
        <translation>Load last errors</translation>
    </message>
    <message>
        <source>Letzte Error Liste bei Programmstart laden.</source>
        <translation>Loads the last error list at start.</translation>
    </message>
    <message>
        <source>Upload last Pic.</source>
        <translation>Upload last pic.</translation>
    </message>
    <message>
        <source>Upload bei letztes Bild Upload ausführen.</source>
        <translation>Uploads when the last picture is uploaded.</translation>
    </message>
    <message>
        <source>autom. Upload</source>
        <translation>Auto upload</translation>
    </message>
    <message>
        <source>Nach jedem aufgenommenen Bild automatisch per FTP hochladen.</source>
        <translation>Uploads every captured picture by FTP.</translation>
    </message>
    <message>
        <source>FTP-Error Liste</source>
        <translation>FTP error list</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Upload jetzt einmal durchführen</source>
        <translation>Uploads once now</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Error Logs löschen</source>
        <translation>Clears the error logs</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einstellungen übernehmen</source>
        <translation>Applies the settings</translation>
    </message>
    <message>
        <source>Das Passwort wird nicht gespeichert: ohne Passwort finden keine automatischen Uploads statt.</source>
        <translation>The password is not stored: without a password there are no automatic uploads.</translation>
    </message>
    <message>
        <source>FTP-Error Liste jetzt löschen ?</source>
        <translation>Clear the FTP error list now?</translation>
    </message>
    <message>
        <source>FTP-Transfer</source>
        <translation>FTP Transfer</translation>
    </message>
    <message>
        <source>FTP mit TLS (explizit)</source>
        <translation>FTP with TLS (explicit)</translation>
    </message>
    <message>
        <source>Übertragung unverschlüsselt oder verschlüsselt</source>
        <translation>Transfer unencrypted or encrypted</translation>
    </message>
    <message>
        <source>Protokoll</source>
        <translation>Protocol</translation>
    </message>
    <message>
        <source>Das Zertifikat des Servers ist nicht von einer bekannten Stelle bestätigt.</source>
        <translation>The server&apos;s certificate is not confirmed by a known authority.</translation>
    </message>
    <message>
        <source>Das Zertifikat des Servers hat sich geändert.
Bisher vertraut: SHA-256 %1</source>
        <translation>The server&apos;s certificate has changed.
Trusted so far: SHA-256 %1</translation>
    </message>
    <message>
        <source>

SHA-256: %1
Ausgestellt für: %2
Gültig von %3 bis %4

Diesem Zertifikat künftig vertrauen?</source>
        <translation>

SHA-256: %1
Issued to: %2
Valid from %3 to %4

Trust this certificate from now on?</translation>
    </message>
    <message>
        <source>Nur SFTP: privater Schlüssel für die Anmeldung; leer: Anmeldung mit dem Passwort</source>
        <translation>SFTP only: private key to log in with; empty: log in with the password</translation>
    </message>
    <message>
        <source>Schlüsseldatei</source>
        <translation>Key file</translation>
    </message>
    <message>
        <source>Der Host-Schlüssel des SFTP-Servers ist noch unbekannt.</source>
        <translation>The SFTP server&apos;s host key is not known yet.</translation>
    </message>
    <message>
        <source>Der Host-Schlüssel des SFTP-Servers hat sich geändert.
Bisher vertraut: SHA-256 %1</source>
        <translation>The SFTP server&apos;s host key has changed.
Trusted so far: SHA-256 %1</translation>
    </message>
    <message>
        <source>

Typ: %1
SHA-256: %2

Diesem Schlüssel künftig vertrauen?</source>
        <translation>

Type: %1
SHA-256: %2

Trust this key from now on?</translation>
    </message>
</context>
<context>
    <name>vorlinex::H264Writer</name>
    <message>
        <source>%1-Ausgabe lässt sich nicht anlegen</source>
        <translation>the %1 output cannot be created</translation>
    </message>
    <message>
        <source>kein H.264-Kodierer vorhanden</source>
        <translation>there is no H.264 encoder</translation>
    </message>
    <message>
        <source>Datei lässt sich nicht schreiben</source>
        <translation>the file cannot be written</translation>
    </message>
    <message>
        <source>Video &quot;%1&quot;: leeres Bild</source>
        <translation>Video &quot;%1&quot;: empty picture</translation>
    </message>
    <message>
        <source>Kodierer lässt sich nicht öffnen</source>
        <translation>the encoder cannot be opened</translation>
    </message>
</context>
<context>
    <name>vorlinex::HttpServerWindow</name>
    <message>
        <source>&amp;Activate</source>
        <translation>&amp;Activate</translation>
    </message>
    <message>
        <source>Http-Server sofort aktivieren</source>
        <translation>Activates the HTTP server now</translation>
    </message>
    <message>
        <source>Activate &amp;by Start</source>
        <translation>Activate &amp;by Start</translation>
    </message>
    <message>
        <source>Http-Server beim CaptureStart aktivieren</source>
        <translation>Activates the HTTP server when capture starts</translation>
    </message>
    <message>
        <source>Require authentication</source>
        <translation>Require authentication</translation>
    </message>
    <message>
        <source>Zugriff nur mit Benutzername und Passwort</source>
        <translation>Access only with user name and password</translation>
    </message>
    <message>
        <source>Manage user sessions</source>
        <translation>Manage user sessions</translation>
    </message>
    <message>
        <source>Anzeige der Zugriffe mit Zeit und Dauer im unteren Fenster</source>
        <translation>Shows the requests with time and duration in the lists below</translation>
    </message>
    <message>
        <source>Visible logs</source>
        <translation>Visible logs</translation>
    </message>
    <message>
        <source>Anzeige der Zugriffe im unteren Fenster</source>
        <translation>Shows the requests in the list below</translation>
    </message>
    <message>
        <source>Live-Stream erlauben</source>
        <translation>Allow live stream</translation>
    </message>
    <message>
        <source>Live-Bilder unter /live.mjpg (laufend) und /live.jpg (einzeln)</source>
        <translation>Live pictures at /live.mjpg (running) and /live.jpg (single)</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Root</source>
        <translation>Root</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>Doppelklick auf Eintrag,
speichert Daten in Log-File.</source>
        <translation>Double-click an entry
to save the log to a file.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einstellungen übernehmen und
Fenster schließen.</source>
        <translation>Applies the settings and
closes the window.</translation>
    </message>
    <message>
        <source>Logfile wird in %1HttpLogs.txt gespeichert !</source>
        <translation>The log is saved in %1HttpLogs.txt.</translation>
    </message>
    <message>
        <source>HTML-Files (*.htm *html)</source>
        <translation>HTML files (*.htm *html)</translation>
    </message>
    <message>
        <source>HTTPS</source>
        <translation>HTTPS</translation>
    </message>
    <message>
        <source>Verschlüsselt über TLS. Ohne Zertifikat und Schlüssel erzeugt die Station
beim ersten Einschalten ein eigenes, selbst signiertes Zertifikat.</source>
        <translation>Encrypted with TLS. Without a certificate and key the station makes
its own self-signed certificate when first switched on.</translation>
    </message>
    <message>
        <source>Zertifikat</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>Zertifikatsdatei (PEM), leer für das eigene Zertifikat der Station</source>
        <translation>Certificate file (PEM), empty for the station&apos;s own certificate</translation>
    </message>
    <message>
        <source>Schlüssel</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Datei des privaten Schlüssels (PEM), leer für den eigenen der Station</source>
        <translation>Private key file (PEM), empty for the station&apos;s own key</translation>
    </message>
    <message>
        <source>SHA-256-Fingerabdruck</source>
        <translation>SHA-256 fingerprint</translation>
    </message>
</context>
<context>
    <name>vorlinex::IniFile</name>
    <message>
        <source>In %1 kann nicht geschrieben werden</source>
        <translation>%1 cannot be written</translation>
    </message>
</context>
<context>
    <name>vorlinex::JpegDecoding</name>
    <message>
        <source>Bildgröße %1 x %2 wird nicht unterstützt</source>
        <translation>picture size %1 x %2 is not supported</translation>
    </message>
    <message>
        <source>kein Speicher für ein Bild von %1 x %2</source>
        <translation>no memory for a picture of %1 x %2</translation>
    </message>
    <message>
        <source>die Bilddaten sind unvollständig</source>
        <translation>the picture data are incomplete</translation>
    </message>
</context>
<context>
    <name>vorlinex::MainWindow</name>
    <message>
        <source>Capture beenden</source>
        <translation>End capture</translation>
    </message>
    <message>
        <source>Durchschnitt Framerate
Frames/sec</source>
        <translation>Average frame rate
frames/sec</translation>
    </message>
    <message>
        <source>Start Capture mit click auf die Kamera!</source>
        <translation>Start capturing with a click on the camera!</translation>
    </message>
    <message>
        <source>Moment IP/WEB Addr. wird geladen !</source>
        <translation>One moment, the IP/web address is loading!</translation>
    </message>
    <message>
        <source>IP/WEB-Cam Capture!</source>
        <translation>IP/web cam capture!</translation>
    </message>
    <message>
        <source>Desktop Capture!</source>
        <translation>Desktop capture!</translation>
    </message>
    <message>
        <source>Capture startet in %1 Min.</source>
        <translation>Capture starts in %1 min.</translation>
    </message>
    <message>
        <source>Anzeige Ein/Aus !</source>
        <translation>Display on/off!</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Integerwert</source>
        <translation>&apos;%1&apos; is not a valid whole number</translation>
    </message>
    <message>
        <source>Video-Cam Capture!</source>
        <translation>Video cam capture!</translation>
    </message>
    <message>
        <source>

(%1-mal wiederholt)</source>
        <translation>

(repeated %1 times)</translation>
    </message>
    <message>
        <source>Das Video-Gerät &quot;%1&quot; ist wieder da, die Bilder laufen weiter.</source>
        <translation>The video device &quot;%1&quot; is back, the pictures go on.</translation>
    </message>
    <message>
        <source>Das gespeicherte Video-Gerät Nr. %1 ist nicht vorhanden (%2 Geräte gefunden).</source>
        <translation>The stored video device no. %1 is not present (%2 devices found).</translation>
    </message>
    <message>
        <source>Das gespeicherte Video-Format Nr. %1 ist nicht vorhanden (%2 Formate).</source>
        <translation>The stored video format no. %1 is not present (%2 formats).</translation>
    </message>
</context>
<context>
    <name>vorlinex::PictureBrowser</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Verzeichnis</source>
        <translation>&amp;Folder</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>&amp;Löschen</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source>Alle selektierten Bilder löschen ?</source>
        <translation>Delete all selected pictures?</translation>
    </message>
</context>
<context>
    <name>vorlinex::PictureFile</name>
    <message>
        <source>Bild &quot;%1&quot; konnte nicht kodiert werden: %2</source>
        <translation>The picture &quot;%1&quot; could not be encoded: %2</translation>
    </message>
    <message>
        <source>kein Bild vorhanden</source>
        <translation>there is no picture</translation>
    </message>
    <message>
        <source>(ohne Endung)</source>
        <translation>(no extension)</translation>
    </message>
    <message>
        <source>Bild &quot;%1&quot; konnte nicht geschrieben werden: Dateiformat &quot;%2&quot; wird nicht unterstützt</source>
        <translation>The picture &quot;%1&quot; could not be written: the file format &quot;%2&quot; is not supported</translation>
    </message>
    <message>
        <source>Bild &quot;%1&quot; konnte nicht gelesen werden: %2</source>
        <translation>The picture &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>Bild zu groß für JPEG (%1 x %2)</source>
        <translation>picture too large for JPEG (%1 x %2)</translation>
    </message>
    <message>
        <source>kein Speicher für den JPEG-Puffer</source>
        <translation>no memory for the JPEG buffer</translation>
    </message>
    <message>
        <source>libpng konnte nicht initialisiert werden</source>
        <translation>libpng could not be initialised</translation>
    </message>
</context>
<context>
    <name>vorlinex::PictureProducer</name>
    <message>
        <source>Bild wird erzeugt und bearbeitet !</source>
        <translation>Picture is being made and processed!</translation>
    </message>
    <message>
        <source>Bild wurde zus. nach %1 gespeichert !</source>
        <translation>Picture was also saved to %1!</translation>
    </message>
    <message>
        <source>Bild wurde nach %1 gespeichert !</source>
        <translation>Picture was saved to %1!</translation>
    </message>
    <message>
        <source>Keine Bildquelle für diese Auswahl vorhanden</source>
        <translation>There is no picture source for this choice</translation>
    </message>
    <message>
        <source>Für das Bild ist nicht genug Speicher frei</source>
        <translation>There is not enough free memory for the picture</translation>
    </message>
</context>
<context>
    <name>vorlinex::RecordingControl</name>
    <message>
        <source>Video: Encoder zu langsam, Bilder werden ausgelassen (%1)</source>
        <translation>Video: encoder too slow, frames are being skipped (%1)</translation>
    </message>
</context>
<context>
    <name>vorlinex::RegionToolSet</name>
    <message>
        <source>Selektion = h:%1 x b:%2</source>
        <translation>Selection = h:%1 x w:%2</translation>
    </message>
    <message>
        <source>Bereich selektieren der als Bild gespeichert werden soll !</source>
        <translation>Select the region to be saved as the picture!</translation>
    </message>
    <message>
        <source>Bereich selektieren der als Maske das Bild verdecken soll, mehrfache Selektionen mit gedrückter Umschalttaste möglich!</source>
        <translation>Select the region that is to cover the picture as a mask; several selections are possible with the Shift key held down!</translation>
    </message>
    <message>
        <source>Bereich selektieren der als Bewegungssteuerung ausgewertet wird !</source>
        <translation>Select the region that motion control evaluates!</translation>
    </message>
</context>
<context>
    <name>vorlinex::SelectionFile</name>
    <message>
        <source>Auswahldatei &quot;%1&quot; konnte nicht geschrieben werden: Bildgröße %2 x %3 zu groß</source>
        <translation>The selection file &quot;%1&quot; could not be written: picture size %2 x %3 too large</translation>
    </message>
    <message>
        <source>Auswahldatei &quot;%1&quot; konnte nicht geschrieben werden: Maske nicht komprimierbar</source>
        <translation>The selection file &quot;%1&quot; could not be written: the mask cannot be compressed</translation>
    </message>
    <message>
        <source>die Datei ist unvollständig</source>
        <translation>the file is incomplete</translation>
    </message>
    <message>
        <source>keine Auswahldatei</source>
        <translation>not a selection file</translation>
    </message>
    <message>
        <source>Version %1 der Auswahldatei wird nicht unterstützt</source>
        <translation>version %1 of the selection file is not supported</translation>
    </message>
    <message>
        <source>zu viele Rechtecke (%1)</source>
        <translation>too many rectangles (%1)</translation>
    </message>
    <message>
        <source>die Datei hat überzählige Daten</source>
        <translation>the file has surplus data</translation>
    </message>
    <message>
        <source>die Prüfsumme stimmt nicht, die Datei ist beschädigt</source>
        <translation>the checksum does not match, the file is damaged</translation>
    </message>
    <message>
        <source>ungültige Maskentiefe %1</source>
        <translation>invalid mask depth %1</translation>
    </message>
    <message>
        <source>ungültige Bildgröße %1 x %2</source>
        <translation>invalid picture size %1 x %2</translation>
    </message>
    <message>
        <source>ungültiges Rechteck %1,%2 bis %3,%4</source>
        <translation>invalid rectangle %1,%2 to %3,%4</translation>
    </message>
    <message>
        <source>der Begrenzungsrahmen passt nicht zu den Rechtecken</source>
        <translation>the bounding box does not match the rectangles</translation>
    </message>
    <message>
        <source>die Maske passt nicht zur Bildgröße</source>
        <translation>the mask does not match the picture size</translation>
    </message>
    <message>
        <source>kein Speicher für die Maske</source>
        <translation>no memory for the mask</translation>
    </message>
    <message>
        <source>die Maske ist beschädigt</source>
        <translation>the mask is damaged</translation>
    </message>
    <message>
        <source>Auswahldatei &quot;%1&quot; konnte nicht gelesen werden: %2</source>
        <translation>The selection file &quot;%1&quot; could not be read: %2</translation>
    </message>
    <message>
        <source>die Datei ist zu groß für eine Auswahldatei</source>
        <translation>the file is too large for a selection file</translation>
    </message>
</context>
<context>
    <name>vorlinex::SettingsDialog</name>
    <message>
        <source>Programm</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Systemsprache</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>Die Änderung gilt ab dem nächsten Start.</source>
        <translation>The change takes effect at the next start.</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Capturegerät</source>
        <translation>Capture device</translation>
    </message>
    <message>
        <source>IP-WebCam/Webaddr</source>
        <translation>IP webcam/web address</translation>
    </message>
    <message>
        <source>Videograbber/TV-Karte</source>
        <translation>Video grabber/TV card</translation>
    </message>
    <message>
        <source>Desktop</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>Programm  im Hintergrund</source>
        <translation>Program in background</translation>
    </message>
    <message>
        <source>Programm geht sofort nach dem Start
in den Hintergrund. Wird nur beim Capture kurz sichtbar.</source>
        <translation>The program goes into the background
right after the start. It shows briefly only while capturing.</translation>
    </message>
    <message>
        <source>Capture mit Zeitlimit</source>
        <translation>Capture with time limit</translation>
    </message>
    <message>
        <source>Zeitlimit für Capture benutzen</source>
        <translation>Use a time limit for capturing</translation>
    </message>
    <message>
        <source>Zeitlimit    von                 bis</source>
        <translation>Time limit    from                to</translation>
    </message>
    <message>
        <source>auto Shutdown</source>
        <translation>Auto shutdown</translation>
    </message>
    <message>
        <source>Rechner wird bei erreichen des Zeitlimits
automatisch runtergefahren !</source>
        <translation>The computer shuts down automatically
when the time limit is reached.</translation>
    </message>
    <message>
        <source>autom. Standby</source>
        <translation>Auto standby</translation>
    </message>
    <message>
        <source>Rechner wird bei erreichen des Zeitlimits
auomatisch in Standby versetzt !</source>
        <translation>The computer goes to standby automatically
when the time limit is reached.</translation>
    </message>
    <message>
        <source>auto Reboot in --&gt;</source>
        <translation>Auto reboot in --&gt;</translation>
    </message>
    <message>
        <source>Rechner wird nach den eingestellten Minuten 
nach Capturestart automatisch neu gebootet !
Sinnvoll wenn Programm lange läuft und sich
auf Grund von Problemen manchmal aufhängt.</source>
        <translation>The computer reboots automatically the set number
of minutes after capture starts.
Useful when the program runs for a long time and
sometimes hangs because of problems.</translation>
    </message>
    <message>
        <source>Der autom. Reboot erfolgt
nach ??? Minuten </source>
        <translation>The automatic reboot
comes after ??? minutes</translation>
    </message>
    <message>
        <source>auto Reboot nach Start</source>
        <translation>Auto reboot after start</translation>
    </message>
    <message>
        <source>Rechner wird nach dem starten automatisch
1x rebootet.
Geht nur wenn der Rechner mit Standby beendet wurde.</source>
        <translation>The computer reboots once automatically
after the start.
Only works when the computer was left in standby.</translation>
    </message>
    <message>
        <source>Min.</source>
        <translation>Min.</translation>
    </message>
    <message>
        <source>Captureeinstellungen</source>
        <translation>Capture settings</translation>
    </message>
    <message>
        <source>Bildname</source>
        <translation>Picture name</translation>
    </message>
    <message>
        <source>festlegen des Speicherortes für das Bild,
und des Formates z.B.: jpg, bmp, png....
Diese Datei wird bei jedem Capture überschrieben !</source>
        <translation>Sets where the picture is saved
and its format, e.g. jpg, bmp, png...
This file is replaced on every capture.</translation>
    </message>
    <message>
        <source>Bildname2</source>
        <translation>Picture name 2</translation>
    </message>
    <message>
        <source>festlegen eines 2ten Speicherortes für das Bild
und des Formates z.B.: jpg, bmp, png....
Diese Datei erhält einen zus. Datum und 
Zeitstempel, Bsp.: &quot;Name130311_123208.jpg&quot;</source>
        <translation>Sets a second place for the picture
and its format, e.g. jpg, bmp, png...
This file gets a date and time stamp
added, e.g. &quot;Name130311_123208.jpg&quot;</translation>
    </message>
    <message>
        <source>zus. Datei mit Zeitanhang</source>
        <translation>Extra file with time stamp</translation>
    </message>
    <message>
        <source>erzeugt zus. JPG-Datei mit Zeitstempel z.B.: Test2305228134811.jpg
diese Dateien werden nicht überschrieben !</source>
        <translation>Writes an extra JPG file with a time stamp, e.g. Test2305228134811.jpg
These files are never replaced.</translation>
    </message>
    <message>
        <source>Dateizähler</source>
        <translation>File counter</translation>
    </message>
    <message>
        <source>hängt an jede Datei eine Zeitstempel z.B.: Test2305228134811.jpg</source>
        <translation>Adds a time stamp to every file, e.g. Test2305228134811.jpg</translation>
    </message>
    <message>
        <source>Capture Intervall
in Sekunden/Minuten</source>
        <translation>Capture interval
in seconds/minutes</translation>
    </message>
    <message>
        <source>Sec/Min</source>
        <translation>Sec/Min</translation>
    </message>
    <message>
        <source>Capture Intervall in,
selektiert = Sec. / unselektiert = Min. </source>
        <translation>Capture interval in:
checked = sec. / unchecked = min.</translation>
    </message>
    <message>
        <source>JPG-Bild Qualität, 
1=min ..100=best</source>
        <translation>JPG picture quality,
1 = lowest .. 100 = best</translation>
    </message>
    <message>
        <source>zus. als CaptureVideo aufzeichnen.</source>
        <translation>Also record as capture video.</translation>
    </message>
    <message>
        <source>erzeugt zus. VideoDatei mit Zeitstempel z.B.: Test2305228134811.avi
diese Dateien werden nicht überschrieben, und bei jeden
Capture Start neu angelegt.</source>
        <translation>Writes an extra video file with a time stamp, e.g. Test2305228134811.avi
These files are never replaced; a new one is made
at every capture start.</translation>
    </message>
    <message>
        <source>CapVideo </source>
        <translation>Cap. video </translation>
    </message>
    <message>
        <source>festlegen eines 2ten Speicherortes für das Bild
und des Formates z.B.: jpg, bmp, png....
Diese Datei wird bei jedem Capture überschrieben !</source>
        <translation>Sets a second place for the picture
and its format, e.g. jpg, bmp, png...
This file is replaced on every capture.</translation>
    </message>
    <message>
        <source>Cap. Intervall  </source>
        <translation>Cap. interval  </translation>
    </message>
    <message>
        <source>Qualität</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>Bildeinstellungen</source>
        <translation>Picture settings</translation>
    </message>
    <message>
        <source>Picture schärfen</source>
        <translation>Sharpen picture</translation>
    </message>
    <message>
        <source>schärft das Bild etwas</source>
        <translation>Sharpens the picture a little</translation>
    </message>
    <message>
        <source>stärke der Schärfung</source>
        <translation>Strength of the sharpening</translation>
    </message>
    <message>
        <source>weicher Rand Farbe</source>
        <translation>Soft frame colour</translation>
    </message>
    <message>
        <source>erzeugt einen weichen Rand</source>
        <translation>Draws a soft frame</translation>
    </message>
    <message>
        <source>Farbe für weichen Rand</source>
        <translation>Colour of the soft frame</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>More Colors...</source>
        <translation>More Colors...</translation>
    </message>
    <message>
        <source>Breite des weichen Randes</source>
        <translation>Width of the soft frame</translation>
    </message>
    <message>
        <source>In/Out</source>
        <translation>In/Out</translation>
    </message>
    <message>
        <source>weicher Rand,
selektiert = nach innen, unselektiert = nach aussen</source>
        <translation>Soft frame,
checked = inwards, unchecked = outwards</translation>
    </message>
    <message>
        <source>Horizontaler Versatz nach links...rechts 
des weichen Randes -100...100</source>
        <translation>Horizontal offset left...right
of the soft frame -100...100</translation>
    </message>
    <message>
        <source>Vertikaler Versatz nach oben...unten
des weichen Randes -100...100</source>
        <translation>Vertical offset up...down
of the soft frame -100...100</translation>
    </message>
    <message>
        <source>Bild unscharf maskieren </source>
        <translation>Blur picture mask </translation>
    </message>
    <message>
        <source>Bild maskieren dadurch können Bereiche
unsichtbar gemacht werden z.B. in sensiblen Bereichen</source>
        <translation>Masks the picture so that areas can be
made invisible, e.g. private areas</translation>
    </message>
    <message>
        <source>Stärke der Unschärfe bei der Maske</source>
        <translation>Strength of the mask blur</translation>
    </message>
    <message>
        <source>Stärke der weichen Kante 
bei der Maske</source>
        <translation>Strength of the mask&apos;s soft edge</translation>
    </message>
    <message>
        <source>Picture Gamma korr.</source>
        <translation>Gamma correction</translation>
    </message>
    <message>
        <source>Helligkeit optimieren 1 = keine Änderung
&lt;1 = Bild dunkler,  &gt;1 = Bild heller</source>
        <translation>Adjusts the brightness: 1 = no change
&lt;1 = darker picture,  &gt;1 = brighter picture</translation>
    </message>
    <message>
        <source>Gamma Faktor, &lt; 1 Mitteltöne dunkler
&gt; 1 Mitteltöne heller</source>
        <translation>Gamma factor, &lt; 1 darker midtones
&gt; 1 brighter midtones</translation>
    </message>
    <message>
        <source>autom. weiß Balance</source>
        <translation>Auto white balance</translation>
    </message>
    <message>
        <source>autom. Weissabgleich
Helligkeit wird optimiert</source>
        <translation>Automatic white balance,
the brightness is adjusted</translation>
    </message>
    <message>
        <source>Text zweizeilig</source>
        <translation>Text in two lines</translation>
    </message>
    <message>
        <source>Datum wird unter den Text
in eine zweite Zeile geschrieben</source>
        <translation>The date is written below the text
in a second line</translation>
    </message>
    <message>
        <source>Faktor   </source>
        <translation>Factor   </translation>
    </message>
    <message>
        <source>Randbreite </source>
        <translation>Frame width </translation>
    </message>
    <message>
        <source>Versatz  X=</source>
        <translation>Offset  X=</translation>
    </message>
    <message>
        <source>Y=</source>
        <translation>Y=</translation>
    </message>
    <message>
        <source>Stärke der Unschärfe</source>
        <translation>Blur strength</translation>
    </message>
    <message>
        <source>Stärke weiche Kante</source>
        <translation>Soft edge strength</translation>
    </message>
    <message>
        <source>Videoeinstellung</source>
        <translation>Video settings</translation>
    </message>
    <message>
        <source>Für .mp4 und .mkv wird H.264 geschrieben; die Kompressor-Wahl gilt nur für AVI.</source>
        <translation>For .mp4 and .mkv H.264 is written; the compressor choice applies to AVI only.</translation>
    </message>
    <message>
        <source>Config</source>
        <translation>Config</translation>
    </message>
    <message>
        <source>bei ausgewähltem Codec
Einstellungen ändern </source>
        <translation>Changes the settings
of the chosen codec</translation>
    </message>
    <message>
        <source>Video Dialog</source>
        <translation>Video Dialog</translation>
    </message>
    <message>
        <source>Video Format</source>
        <translation>Video Format</translation>
    </message>
    <message>
        <source>Video In/Out</source>
        <translation>Video In/Out</translation>
    </message>
    <message>
        <source>Videoname</source>
        <translation>Video name</translation>
    </message>
    <message>
        <source>festlegen des Speicherortes und Namen für
das AVI-Video</source>
        <translation>Sets where the AVI video is saved
and its name</translation>
    </message>
    <message>
        <source>zus. als AVI-Video aufzeichnen</source>
        <translation>Also record as AVI video</translation>
    </message>
    <message>
        <source>Nach Capturestart zus. auch als AVI-Video aufzeichnen,
nur über Videokarte.</source>
        <translation>After capture starts, also record an AVI video,
video devices only.</translation>
    </message>
    <message>
        <source>Max. länge der einzelnen Videoclips in min.
0 = Dauervideo !</source>
        <translation>Longest length of each video clip in min.
0 = one continuous video</translation>
    </message>
    <message>
        <source>Anzahl der Frames je Bild, Video testen !
da manchmal der Film zu schnell abläuft, 3..5 ist meist OK </source>
        <translation>Frames per picture; test the video,
as it sometimes plays too fast. 3..5 is mostly fine.</translation>
    </message>
    <message>
        <source>mit Datum und Zeit</source>
        <translation>With date and time</translation>
    </message>
    <message>
        <source>Datum/Zeit als Text ins Video einblenden</source>
        <translation>Shows date and time as text in the video</translation>
    </message>
    <message>
        <source>mit Bewegungssteuerung</source>
        <translation>With motion control</translation>
    </message>
    <message>
        <source>Capture nur bei Bewegung ausführen</source>
        <translation>Captures only when something moves</translation>
    </message>
    <message>
        <source>Ansprechschwelle für AVI Aufzeichnung einstellen, 0 = immer aufzeichnen, 
1 = 1% Aufzeichnung bei geringer ... 90% bei großen Änderungen</source>
        <translation>Sets the threshold for AVI recording, 0 = always record,
1 = 1% records on small ... 90% on large changes</translation>
    </message>
    <message>
        <source>mindest Speicherlänge nach Bewegung in sec.</source>
        <translation>Shortest recording after motion in sec.</translation>
    </message>
    <message>
        <source>Video Gerät</source>
        <translation>Video device</translation>
    </message>
    <message>
        <source>Formats</source>
        <translation>Formats</translation>
    </message>
    <message>
        <source>Video Eingang</source>
        <translation>Video input</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Videolänge (Min.)</source>
        <translation>Video length (min.)</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Empfindlichkeit</source>
        <translation>Sensitivity</translation>
    </message>
    <message>
        <source>Länge (Sec.)</source>
        <translation>Length (sec.)</translation>
    </message>
    <message>
        <source>capture Intervall<byte value="xd"/>in Sekunden</source>
        <translation>Capture interval<byte value="xd"/>in seconds</translation>
    </message>
    <message>
        <source>capture Intervall<byte value="xd"/>in Minuten</source>
        <translation>Capture interval<byte value="xd"/>in minutes</translation>
    </message>
    <message>
        <source>Achtung, damit wird dieser Rechner nach Capture Start alle %1 Min. rebootet !!!</source>
        <translation>Caution: after a capture start this computer is then rebooted every %1 min.!!!</translation>
    </message>
    <message>
        <source>Das gewählte Format steht nicht in der Format-Liste: es gilt nur bis zum nächsten OK oder Capture-Start.</source>
        <translation>The chosen format is not in the format list: it holds only until the next OK or capture start.</translation>
    </message>
</context>
<context>
    <name>vorlinex::SettingsFile</name>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Integerwert</source>
        <translation>&apos;%1&apos; is not a valid whole number</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist kein gültiger Gleitkommawert</source>
        <translation>&apos;%1&apos; is not a valid decimal number</translation>
    </message>
    <message>
        <source>&apos;%1&apos; ist keine gültige Uhrzeit</source>
        <translation>&apos;%1&apos; is not a valid time of day</translation>
    </message>
</context>
<context>
    <name>vorlinex::TextToolbar</name>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Bildtext: </source>
        <translation>Picture text: </translation>
    </message>
    <message>
        <source>Text vor Datum und Uhrzeit im Bild</source>
        <translation>Text before date and time in the picture</translation>
    </message>
    <message>
        <source>Schriftart</source>
        <translation>Font</translation>
    </message>
    <message>
        <source>Schriftgröße</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>F</source>
        <translation>B</translation>
    </message>
    <message>
        <source>fett</source>
        <translation>bold</translation>
    </message>
    <message>
        <source>K</source>
        <translation>I</translation>
    </message>
    <message>
        <source>kursiv</source>
        <translation>italic</translation>
    </message>
    <message>
        <source>U</source>
        <translation>U</translation>
    </message>
    <message>
        <source>unterstrichen</source>
        <translation>underlined</translation>
    </message>
    <message>
        <source>Textfarbe im Bild</source>
        <translation>Text colour in the picture</translation>
    </message>
    <message>
        <source>top/down</source>
        <translation>top/down</translation>
    </message>
    <message>
        <source>Text oben oder unten im Bild</source>
        <translation>Text at the top or bottom of the picture</translation>
    </message>
    <message>
        <source>Text on</source>
        <translation>Text on</translation>
    </message>
    <message>
        <source>Text mit Datum und Uhrzeit ins Bild schreiben</source>
        <translation>Writes the text with date and time into the picture</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>More Colors...</source>
        <translation>More Colors...</translation>
    </message>
    <message>
        <source>More Color</source>
        <translation>More Color</translation>
    </message>
    <message>
        <source>Textfarbe</source>
        <translation>Text colour</translation>
    </message>
</context>
<context>
    <name>vorlinex::VideoDevice</name>
    <message>
        <source>Das Video-Gerät %1 ist belegt: ein anderes Programm benutzt es gerade.</source>
        <translation>The video device %1 is busy: another program is using it.</translation>
    </message>
    <message>
        <source>Das Video-Gerät %1 ist nicht vorhanden.</source>
        <translation>The video device %1 is not present.</translation>
    </message>
    <message>
        <source>Das Video-Gerät %1 meldet einen Lesefehler.</source>
        <translation>The video device %1 reports a read error.</translation>
    </message>
    <message>
        <source>Keine Berechtigung für das Video-Gerät %1.</source>
        <translation>No permission for the video device %1.</translation>
    </message>
    <message>
        <source>Das Video-Gerät %1 meldet einen Fehler: %2</source>
        <translation>The video device %1 reports an error: %2</translation>
    </message>
</context>
<context>
    <name>vorlinex::VideoDeviceDialogs</name>
    <message>
        <source> Bilder/s</source>
        <translation> frames/s</translation>
    </message>
    <message>
        <source>Video Dialog</source>
        <translation>Video Dialog</translation>
    </message>
    <message>
        <source>Video Format</source>
        <translation>Video Format</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Bildrate</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>Video In/Out</source>
        <translation>Video In/Out</translation>
    </message>
    <message>
        <source>Eingang</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Videonorm</source>
        <translation>Video standard</translation>
    </message>
</context>
<context>
    <name>vorlinex::VideoDeviceSource</name>
    <message>
        <source>Kein Video-Gerät vorhanden.</source>
        <translation>No video device present.</translation>
    </message>
    <message>
        <source>Das Video-Gerät Nr. %1 ist nicht vorhanden (%2 Geräte gefunden).</source>
        <translation>The video device no. %1 is not present (%2 devices found).</translation>
    </message>
    <message>
        <source>Das Video-Gerät &quot;%1&quot; Nr. %2 ist nicht vorhanden.</source>
        <translation>The video device &quot;%1&quot; no. %2 is not present.</translation>
    </message>
    <message>
        <source>%1 Es läuft mit seinem eigenen Format weiter.</source>
        <translation>%1 It goes on with its own format.</translation>
    </message>
    <message>
        <source>Das Video-Gerät meldet keine Formate.</source>
        <translation>The video device reports no formats.</translation>
    </message>
    <message>
        <source>Das Format Nr. %1 ist nicht vorhanden (%2 Formate).</source>
        <translation>The format no. %1 is not present (%2 formats).</translation>
    </message>
    <message>
        <source>Das Video-Gerät ist nicht verbunden.</source>
        <translation>The video device is not connected.</translation>
    </message>
    <message>
        <source>Das Video-Gerät &quot;%1&quot; (%2) ist nicht verfügbar, es wird kein Bild gespeichert.</source>
        <translation>The video device &quot;%1&quot; (%2) is not available, no picture is saved.</translation>
    </message>
    <message>
        <source>Das Video-Gerät &quot;%1&quot; hat noch kein Bild geliefert.</source>
        <translation>The video device &quot;%1&quot; has not delivered a picture yet.</translation>
    </message>
</context>
<context>
    <name>vorlinex::VideoStream</name>
    <message>
        <source>Das Video-Gerät &quot;%1&quot; (%2) liefert seit %3 s keine Bilder.</source>
        <translation>The video device &quot;%1&quot; (%2) has delivered no pictures for %3 s.</translation>
    </message>
</context>
<context>
    <name>vorlinex::WebPageSource</name>
    <message>
        <source>Die Webseite kann nicht gelesen werden</source>
        <translation>The web page cannot be read</translation>
    </message>
</context>
<context>
    <name>vorlinex::WebToolbar</name>
    <message>
        <source>Web</source>
        <translation>Web</translation>
    </message>
    <message>
        <source>WebCam IP: </source>
        <translation>WebCam IP: </translation>
    </message>
    <message>
        <source>Adresse der Webseite oder der Netzwerkkamera</source>
        <translation>Address of the web page or network camera</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Refresh IP-  oder Web-Adresse</source>
        <translation>Reloads the IP or web address</translation>
    </message>
    <message>
        <source>Wartezeit vor dem Capture in Sekunden</source>
        <translation>Waiting time before the capture in seconds</translation>
    </message>
    <message>
        <source>Aussehen der Werkzeugleisten</source>
        <translation>Look of the tool bars</translation>
    </message>
    <message>
        <source>Bilder</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>Gespeicherte Bilder ansehen</source>
        <translation>Shows the saved pictures</translation>
    </message>
</context>
<context>
    <name>vorlinex::ZoomView</name>
    <message>
        <source>Zoom li.MB=vergrössern, re.MB=verkleinern</source>
        <translation>Zoom: left button enlarges, right button reduces</translation>
    </message>
</context>
</TS>
